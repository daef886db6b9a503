#include "app/PictureSettingsMemory.h"

#include <charconv>
#include <cstdint>
#include <cstdio>

#include "config/ProfileFile.h"

namespace tarv {

namespace {

constexpr const char* kSection = "Pictures";

// The key of a path: its FNV-1a hash, so that no character of a path (an
// '=' or a bracket) can change how the settings file reads. The value
// repeats the path, so a second path of the same hash is never taken.
std::string keyOf(const std::string& path) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : path) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char buf[24];
    std::snprintf(buf, sizeof buf, "P%016llx", static_cast<unsigned long long>(h));
    return buf;
}

// "m0,m1,...,m7;fill;size|path"
std::string encode(const BitmapInputSettings& s, const std::string& path) {
    std::string v;
    for (int r = 0; r < kBitmapColourCount; ++r) v += (r ? "," : "") + std::to_string(s.layerMasks[r] & 63);
    v += ";" + std::to_string(s.fillIndex) + ";" + std::to_string(s.sizeIndex) + "|" + path;
    return v;
}

bool number(const std::string& text, std::size_t& at, char end, int lo, int hi, int32_t& out) {
    const std::size_t stop = text.find(end, at);
    if (stop == std::string::npos) return false;
    int value = 0;
    auto r = std::from_chars(text.data() + at, text.data() + stop, value);
    if (r.ec != std::errc() || r.ptr != text.data() + stop || value < lo || value > hi) return false;
    out = value;
    at = stop + 1;
    return true;
}

bool decode(const std::string& v, const std::string& path, BitmapInputSettings& s) {
    const std::size_t bar = v.find('|');
    if (bar == std::string::npos || v.compare(bar + 1, std::string::npos, path) != 0) return false;
    const std::string fields = v.substr(0, bar) + "|";
    BitmapInputSettings read = s;
    std::size_t at = 0;
    for (int r = 0; r < kBitmapColourCount; ++r)
        if (!number(fields, at, r + 1 < kBitmapColourCount ? ',' : ';', 0, 63, read.layerMasks[r])) return false;
    if (!number(fields, at, ';', 0, kFillWidthCount - 1, read.fillIndex)) return false;
    if (!number(fields, at, '|', 0, kMaxSizeIndex, read.sizeIndex)) return false;
    s = read;
    return true;
}

}  // namespace

void recallPictureSettings(const std::string& settingsPath, const std::string& picturePath,
                           BitmapInputSettings& settings) {
    const BitmapPicture* picture = settings.currentPicture;
    BitmapInputSettings defaults;
    defaults.currentPicture = picture;
    const std::string v = readProfileString(settingsPath, kSection, keyOf(picturePath), "", 4200);
    if (!decode(v, picturePath, defaults)) {
        defaults = BitmapInputSettings();
        defaults.currentPicture = picture;
    }
    settings = defaults;
}

void rememberPictureSettings(const std::string& settingsPath, const std::string& picturePath,
                             const BitmapInputSettings& settings) {
    // A path the settings file cannot hold on one line is not remembered.
    if (picturePath.find_first_of("\r\n") != std::string::npos) return;
    writeProfileString(settingsPath, kSection, keyOf(picturePath), encode(settings, picturePath));
}

}  // namespace tarv

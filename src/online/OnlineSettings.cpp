/*
 * Reads the [Online] section of the settings file into OnlineSettings, keeping each default whose
 * value is absent, empty or out of range, and chooses the port a request uses.
 */
#include "online/OnlineSettings.h"

#include <cstdlib>

#include "config/ProfileFile.h"
#include "online/TlsConnection.h"

namespace tarv {

namespace {

// A whole decimal number within [low, high], or fallback.
int readNumber(const std::string& path, const char* key, int low, int high, int fallback) {
    std::string text = readProfileString(path, "Online", key, "", 16);
    // Only digits pass, so "-5", " 7" or "2.5" give the fallback, and so does an empty value.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return fallback;
    long v = std::strtol(text.c_str(), nullptr, 10);
    return v >= low && v <= high ? static_cast<int>(v) : fallback;
}

}  // namespace

OnlineSettings readOnlineSettings(const std::string& settingsPath) {
    OnlineSettings s;
    std::string api = readProfileString(settingsPath, "Online", "ApiHost", "", 255);
    std::string archive = readProfileString(settingsPath, "Online", "ArchiveHost", "", 255);
    if (!api.empty()) s.apiHost = api;
    if (!archive.empty()) s.archiveHost = archive;
    s.port = readNumber(settingsPath, "Port", 1, 65535, 0);
    s.caFile = readProfileString(settingsPath, "Online", "CaFile", "", 4095);
    // The fallback is the default in seconds, so an unusable Timeout keeps 15000 ms (15000 / 1000
    // = 15, times 1000); a value of 30 gives 30000.
    s.timeoutMs = readNumber(settingsPath, "Timeout", 1, 3600, s.timeoutMs / 1000) * 1000;
    s.deadlineMs = readNumber(settingsPath, "Deadline", 1, 3600, s.deadlineMs / 1000) * 1000;
    return s;
}

int httpsPort(const OnlineSettings& settings) {
    if (settings.port > 0) return settings.port;
    const int service = servicesHttpsPort();
    return service > 0 ? service : 443;
}

}  // namespace tarv

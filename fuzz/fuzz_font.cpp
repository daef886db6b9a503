// The stroke font with a text: the input's first line (at most 64 bytes) is
// the text, the rest is the font file.
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzUtil.h"
#include "config/HostConfig.h"
#include "readers/font/StrokeFont.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const uint8_t* nl = static_cast<const uint8_t*>(std::memchr(data, '\n', size < 65 ? size : 65));
    if (!nl) return 0;
    std::string text(reinterpret_cast<const char*>(data), static_cast<std::size_t>(nl - data));
    const std::size_t zero = text.find('\0');
    if (zero != std::string::npos) text.resize(zero);
    const std::string path = tarv::fuzz::scratchPath(".dat");
    const uint8_t* font = nl + 1;
    if (!tarv::fuzz::writeScratch(path, font, size - static_cast<std::size_t>(font - data))) return 0;
    tarv::setStrokeFontPath(path);

    static const bool ready = [] {
        tarv::hostConfig().reset();
        return true;
    }();
    (void)ready;
    tarv::TextStyle style;
    style.height = 1.5;
    style.pitch = 1.2;
    style.angle = text.empty() ? 0 : static_cast<unsigned char>(text[0]) * 7;
    style.mirrored = text.size() % 2;
    auto group = tarv::textToStrokes(1.0, -2.0, text.c_str(), style);
    if (group) {
        tarv::Point min{1e100, 1e100}, max{-1e100, -1e100};
        group->bounds(min, max);
    }
    tarv::nextCharCode(0);  // the pending byte belongs to this input only
    return 0;
}

#include "readers/font/StrokeFont.h"

#include "base/Paths.h"

namespace tarv {

namespace {
std::string& fontPathSetting() {
    static std::string path;
    return path;
}
}  // namespace

void setStrokeFontPath(const std::string& path) { fontPathSetting() = path; }

std::string strokeFontPath() {
    return fontPathSetting().empty() ? programFolder() + "tarvfont.dat" : fontPathSetting();
}

// Texts draw nothing until the stroke-font converter exists.
std::unique_ptr<GroupShape> textToStrokes(double, double, const char*, TextStyle&) { return nullptr; }

}  // namespace tarv

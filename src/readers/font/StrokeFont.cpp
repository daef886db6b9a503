#include "readers/font/StrokeFont.h"

#include <cmath>

#include "base/Math.h"
#include "base/Paths.h"
#include "readers/font/StrokeFontTables.h"
#include "model/PartBudget.h"

namespace tarv {

namespace {

std::string& fontPathSetting() {
    static std::string path;
    return path;
}

// The byte nextCharCode has seen but not yet turned into a character, per
// thread: texts of parts loaded at once on several threads never mix.
thread_local uint8_t pendingByte = 0;

bool isLeadByte(unsigned b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Angles below this are first reduced with fmod so that adding 360 ends soon.
constexpr double kHugeAngle = 1e6;

}  // namespace

void setStrokeFontPath(const std::string& path) { fontPathSetting() = path; }

std::string strokeFontPath() {
    return fontPathSetting().empty() ? dataFolder() + "tarvfont.dat" : fontPathSetting();
}

std::string findStrokeFont(const std::string& hostConfigPath, const std::string& programFolder) {
    if (!hostConfigPath.empty()) {
        const std::string beside = folderOf(hostConfigPath) + "tarvfont.dat";
        if (fileOpens(beside)) return beside;
    }
    return programFolder + "tarvfont.dat";
}

std::unique_ptr<LineReader> openStrokeFont() {
    auto font = std::make_unique<LineReader>();
    if (!font->open(strokeFontPath(), LineReader::Mode::Raw)) return nullptr;
    return font;
}

uint16_t nextCharCode(uint8_t b) {
    const unsigned p = pendingByte;
    if (isLeadByte(p)) {
        pendingByte = 0;
        return static_cast<uint16_t>(p | (b << 8));
    }
    if (p == 0xDE || p == 0xDF) {
        pendingByte = b;
        return wideCode(WideKanaTable[p - 0xA0]);
    }
    if (b == 0xDE && p >= 0xB6 && p <= 0xC4) {
        pendingByte = 0;
        return wideCode(VoicedKanaTable[p - 0xB6]);
    }
    if (b == 0xDE && p >= 0xCA && p <= 0xCE) {
        pendingByte = 0;
        return wideCode(VoicedKanaTable[15 + (p - 0xCA)]);
    }
    if (b == 0xDF && p >= 0xCA && p <= 0xCE) {
        pendingByte = 0;
        return wideCode(SemiVoicedKanaTable[p - 0xCA]);
    }
    pendingByte = b;
    if (p >= 0x20 && p <= 0x7E) return wideCode(WideAsciiTable[p - 0x20]);
    if (p >= 0xA0 && p <= 0xDF) return wideCode(WideKanaTable[p - 0xA0]);
    return 0;
}

bool glyphIndexPosition(uint16_t code, int& row, int& column) {
    const unsigned first = code & 0xFF;
    const unsigned second = code >> 8;
    if (first >= 0x81 && first <= 0x9F) {
        row = static_cast<int>(first - 0x81);
    } else if (first >= 0xE1 && first <= 0xFC) {
        row = static_cast<int>(first - 0xC1);
    } else {
        return false;  // not a lead byte, or 0xE0
    }
    // A second byte outside the trail range would land on another row's entry
    // (a lead byte cut off by the end of the text has 0 there).
    if (second < 0x40 || second == 0x7F || second > 0xFC) return false;
    column = static_cast<int>(second <= 0x7E ? second - 0x40 : second - 0x41);
    return true;
}

int seekGlyph(uint16_t code, LineReader& font) {
    int row = 0;
    int column = 0;
    if (!glyphIndexPosition(code, row, column)) return 1;
    const long entry = kFontIndexOffset + 3L * (row * kFontIndexColumns + column);
    uint8_t bytes[3];
    if (!font.seek(entry) || font.readBytes(bytes, 3) != 3) return 1;
    const long offset = bytes[0] | (bytes[1] << 8) | (static_cast<long>(bytes[2]) << 16);
    if (offset == 0 || !font.seek(offset)) return 1;
    return 0;
}

int nextStrokeCode(StrokeCursor& cursor, int& gx, int& gy) {
    if (cursor.remaining <= 0 || cursor.next >= cursor.end) return -1;
    const uint8_t b = *cursor.next;
    const int pen = b & 0x80;
    switch ((b >> 5) & 3) {
    case 3:
        if (cursor.end - cursor.next < 2) return -1;
        gx = b & 0x1F;
        gy = cursor.next[1] & 0x1F;
        cursor.next += 2;
        break;
    case 1:
        gx = b & 0x1F;
        cursor.next += 1;
        break;
    case 2:
        gy = b & 0x1F;
        cursor.next += 1;
        break;
    default:
        cursor.next += 1;
        --cursor.remaining;
        return 0;
    }
    --cursor.remaining;
    return pen;
}

namespace {

struct GlyphPlacement {
    double x, y;   // character origin
    double c, s;   // cosine and glyph sine (negated for mirrored text)
    double k;      // mm per grid unit
    bool mirrored;
    int32_t widthIndex;
    int32_t layer;

    Point place(double u, double v) const {
        if (mirrored) return {x + v * s - u * c, y + v * c + u * s};
        return {x + u * c - v * s, y + v * c + u * s};
    }
};

void drawCharacter(uint16_t code, LineReader& font, const GlyphPlacement& at, GroupShape& group) {
    if (seekGlyph(code, font) != 0) return;
    uint8_t record[kGlyphReadSize];
    const std::size_t got = font.readBytes(record, sizeof record);
    if (got < 3) return;
    StrokeCursor cursor{record + 1, record + got, record[0]};
    int gx = 0;
    int gy = 0;
    double pu = 0;
    double pv = 0;
    for (int pen; (pen = nextStrokeCode(cursor, gx, gy)) >= 0;) {
        const double u = gx * at.k;
        const double v = gy * at.k;
        if (pen != 0 && (std::fabs(pu - u) >= 0.001 || std::fabs(pv - v) >= 0.001)) {
            group.appendChild(std::make_unique<LineShape>(at.place(pu, pv), at.place(u, v),
                                                          at.widthIndex, at.layer));
        }
        pu = u;
        pv = v;
    }
}

}  // namespace

std::unique_ptr<GroupShape> textToStrokes(double x, double y, const char* text, TextStyle& style) {
    if (text == nullptr || *text == '\0') return nullptr;
    // A part over its bounds is given up: its further texts are not drawn.
    if (!partWithinBudget()) return nullptr;
    // Nothing sensible can be drawn at an infinite or undefined place or size.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(style.height) ||
        !std::isfinite(style.pitch))
        return nullptr;
    std::unique_ptr<LineReader> font = openStrokeFont();
    if (!font) return nullptr;

    if (style.pitch < 0.01) style.pitch = 0.01;
    if (style.height < 0.01) style.height = 0.01;

    auto group = std::make_unique<GroupShape>(std::string(" TEXT"), std::string(text));

    // The angle loop must end for every input: an undefined angle counts as 0,
    // and a huge one is brought near the range first.
    if (!std::isfinite(style.angle)) style.angle = 0;
    if (style.angle < -kHugeAngle) style.angle = std::fmod(style.angle, 360.0);
    while (style.angle < 0) style.angle += 360;
    const double degrees =
        style.angle > kHugeAngle ? std::fmod(style.angle, 360.0) : style.angle;
    const double a = std::fmod(degrees * kPi / 180, 2 * kPi);

    const double p = style.mirrored != 0 ? -style.pitch : style.pitch;
    group->setTextRecord({x, y}, style.height, p, a);

    const double c = math::cos(a);
    const double s = math::sin(a);
    GlyphPlacement at{x, y, c, p < 0 ? -s : s, style.height / 32, style.mirrored != 0,
                      style.widthIndex, style.layer};
    const double advanceX = p * c;
    const double advanceY = p * s;

    const auto* cursor = reinterpret_cast<const unsigned char*>(text);
    nextCharCode(0);
    uint16_t code = nextCharCode(*cursor);
    for (;;) {
        if (*cursor != 0)
            ++cursor;
        else if (code == 0)
            break;
        if (code != 0) {
            drawCharacter(code, *font, at, *group);
            at.x += advanceX;
            at.y += advanceY;
        }
        code = nextCharCode(*cursor);  // the terminating zero flushes the last character
    }

    font.reset();
    if (group->empty()) return nullptr;
    return group;
}

}  // namespace tarv

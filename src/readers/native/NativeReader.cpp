/*
 * Reads the native part library text, in which a part is a group opened by a "GROUP:" line and
 * closed by "ENDGR:", holding LAND:, LINE:, RECT: and ARC: records and nested groups. Each record
 * line is split at commas into KEY=value items and range-checked into a shape; a record that fails
 * is dropped and counted in an ItemTally. readGroup keeps the open groups on a vector and attaches
 * each closed, non-empty group to its parent. listNativeParts scans a file once for the top-level
 * groups after "[Libraries]" and records each header's offset. loadNativePart then seeks to such
 * an offset, or scans for a header with the same listed text, and hands that header to readGroup.
 */
#include "readers/native/NativeReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/Numbers.h"
#include "base/TextUtil.h"
#include "config/HostConfig.h"
#include "readers/Library.h"

namespace tarv {

namespace {

// Size of each piece read at once and of readGroup's line buffer.
constexpr std::size_t kBodyBuffer = 256;
// Converts text angles given in degrees, so ANG=90 becomes about 1.5708 radians.
constexpr double kDegToRad = 3.141592653589793 / 180;

// The transient attributes shared by the four element records.
struct CommonAttributes {
    // Stays -1 until an AP= or SQ= item sets it; parseRect starts it at 0 instead, so only the
    // other records need one.
    int32_t sizeIndex = -1;
    int32_t layer = -1;
    // Set to 1 by an SQ= item, which also supplies the size index.
    int32_t square = 0;
    int32_t pinNumber = 0;
    std::string pinName;

    // Both indices must fit 0..255, so a record without an LE= item keeps layer at -1 and is
    // dropped.
    bool valid() const { return sizeIndex >= 0 && sizeIndex <= 255 && layer >= 0 && layer <= 255; }
};

// Every caller has checked that '=' stands at index 2, so the value starts at index 3. Only the
// first two letters pick the key, and a later item overrides an earlier one: AP=3,SQ=5 leaves size
// index 5 with square set.
void applyCommonKey(const std::string& item, CommonAttributes& attr) {
    const char* v = item.c_str() + 3;
    if (item[0] == 'A' && item[1] == 'P') {
        attr.sizeIndex = cAtol(v);
    } else if (item[0] == 'L' && item[1] == 'E') {
        attr.layer = cAtol(v);
    } else if (item[0] == 'S' && item[1] == 'Q') {
        attr.sizeIndex = cAtol(v);
        attr.square = 1;
    } else if (item[0] == 'N' && item[1] == 'O') {
        attr.pinNumber = cAtol(v);
    } else if (item[0] == 'P' && item[1] == 'N') {
        attr.pinName = item.substr(3);
    }
}

// Splits the text after a record prefix at every comma.
std::vector<std::string> splitItems(const char* text) {
    std::vector<std::string> items;
    const char* p = text;
    for (;;) {
        // An empty text or two adjacent commas yield empty items, which no key test matches.
        const char* comma = std::strchr(p, ',');
        if (!comma) {
            items.emplace_back(p);
            return items;
        }
        items.emplace_back(p, comma);
        p = comma + 1;
    }
}

// True when item has '=' at index i, as in eqAt("X=1.5", 1) or eqAt("AP=2", 2); the size test
// keeps a short item from being read past its end.
bool eqAt(const std::string& item, std::size_t i) { return item.size() > i && item[i] == '='; }

void finishPrimitive(PrimitiveShape& s, const CommonAttributes& attr) {
    s.setPin(attr.pinNumber, attr.pinName);
}

// Takes X= and Y= plus the common keys, and returns null when an attribute or coordinate is out of
// range.
std::unique_ptr<Shape> parseLand(const char* text) {
    CommonAttributes attr;
    double x = kMissing, y = kMissing;
    for (const std::string& item : splitItems(text)) {
        if (eqAt(item, 1)) {
            if (item[0] == 'X') readRealField(item.c_str() + 2, x);
            else if (item[0] == 'Y') readRealField(item.c_str() + 2, y);
        } else if (eqAt(item, 2)) {
            applyCommonKey(item, attr);
        }
    }
    // Each coordinate must be below 499 in magnitude; the negated comparisons also reject NaN.
    if (!attr.valid() || !(std::fabs(x) < 499) || !(std::fabs(y) < 499)) return nullptr;
    auto land = std::make_unique<LandShape>(Point{x, y}, attr.sizeIndex, attr.layer, attr.square);
    finishPrimitive(*land, attr);
    return land;
}

// Ends come as XS=, YS=, XE=, YE=, and items that start with neither X nor Y go to the common
// keys.
std::unique_ptr<Shape> parseLine(const char* text) {
    CommonAttributes attr;
    double xs = kMissing, ys = kMissing, xe = kMissing, ye = kMissing;
    for (const std::string& item : splitItems(text)) {
        if (!eqAt(item, 2)) continue;
        if (item[0] == 'X' || item[0] == 'Y') {
            bool isX = item[0] == 'X';
            if (item[1] == 'S') readRealField(item.c_str() + 3, isX ? xs : ys);
            else if (item[1] == 'E') readRealField(item.c_str() + 3, isX ? xe : ye);
        } else {
            applyCommonKey(item, attr);
        }
    }
    if (!attr.valid() || !(std::fabs(xs) < 499) || !(std::fabs(ys) < 499) ||
        !(std::fabs(xe) < 499) || !(std::fabs(ye) < 499))
        return nullptr;
    auto line = std::make_unique<LineShape>(Point{xs, ys}, Point{xe, ye}, attr.sizeIndex,
                                            attr.layer, attr.square);
    finishPrimitive(*line, attr);
    return line;
}

// Uses one-letter X=, Y= and R=, the two-letter ST= and the four-character END= for the angles.
std::unique_ptr<Shape> parseArc(const char* text) {
    CommonAttributes attr;
    double x = kMissing, y = kMissing, r = kMissing, st = kMissing, end = kMissing;
    for (const std::string& item : splitItems(text)) {
        if (eqAt(item, 1)) {
            if (item[0] == 'X') readRealField(item.c_str() + 2, x);
            else if (item[0] == 'Y') readRealField(item.c_str() + 2, y);
            else if (item[0] == 'R') readRealField(item.c_str() + 2, r);
        } else if (eqAt(item, 2)) {
            if (item[0] == 'S' && item[1] == 'T') readRealField(item.c_str() + 3, st);
            else applyCommonKey(item, attr);
        } else if (item.compare(0, 4, "END=") == 0) {
            readRealField(item.c_str() + 4, end);
        }
    }
    // The smaller angle always becomes the start, so ST=350,END=10 yields 10 to 350, a span of
    // 340; with a NaN the comparison is false and nothing moves.
    if (st > end) std::swap(st, end);
    // The radius must lie strictly between 0.001 and 499, the start within ±360 and the span at
    // most 360, each angle test with 0.00001 of slack.
    if (!attr.valid() || !(std::fabs(x) < 499) || !(std::fabs(y) < 499) || !(r > 0.001) ||
        !(r < 499) || !(std::fabs(st) < 360.00001) || !(end - st <= 360.00001))
        return nullptr;
    auto arc = std::make_unique<ArcShape>(Point{x, y}, attr.sizeIndex, attr.layer, r, st, end);
    finishPrimitive(*arc, attr);
    return arc;
}

std::unique_ptr<Shape> parseRect(const char* text) {
    CommonAttributes attr;
    // A RECT is valid without AP= or SQ= because its size index starts at 0.
    attr.sizeIndex = 0;
    double x = kMissing, y = kMissing, dx = kMissing, dy = kMissing, ang = kMissing;
    for (const std::string& item : splitItems(text)) {
        if (eqAt(item, 1)) {
            if (item[0] == 'X') readRealField(item.c_str() + 2, x);
            else if (item[0] == 'Y') readRealField(item.c_str() + 2, y);
        } else if (eqAt(item, 2)) {
            if (item[0] == 'D') {
                if (item[1] == 'X') readRealField(item.c_str() + 3, dx);
                else if (item[1] == 'Y') readRealField(item.c_str() + 3, dy);
            } else {
                applyCommonKey(item, attr);
            }
        } else if (item.compare(0, 4, "ANG=") == 0) {
            readRealField(item.c_str() + 4, ang);
        }
    }
    // Both sides must be below 499 and the angle at most 180 in magnitude.
    if (!attr.valid() || !(std::fabs(x) < 499) || !(std::fabs(y) < 499) ||
        !(std::fabs(dx) < 499) || !(std::fabs(dy) < 499) || !(std::fabs(ang) <= 180))
        return nullptr;
    auto rect = std::make_unique<RectShape>(Point{x, y}, attr.sizeIndex, attr.layer, dx, dy, ang);
    finishPrimitive(*rect, attr);
    return rect;
}

// The text parameters of a " TEXT" group header.
void applyTextParameters(GroupShape& group, const std::string& params) {
    // Position and angle default to 0 when absent.
    double x = 0, y = 0, height = kMissing, pitch = kMissing, angle = 0;
    for (const std::string& item : splitItems(params.c_str())) {
        if (eqAt(item, 1)) {
            if (item[0] == 'X') readRealField(item.c_str() + 2, x);
            else if (item[0] == 'Y') readRealField(item.c_str() + 2, y);
        } else if (item.compare(0, 3, "HI=") == 0) {
            readRealField(item.c_str() + 3, height);
        } else if (eqAt(item, 3)) {
            // PIT= and ANG= carry '=' at index 3, so their values start at index 4.
            if (item.compare(0, 3, "PIT") == 0) readRealField(item.c_str() + 4, pitch);
            else if (item.compare(0, 3, "ANG") == 0) readRealField(item.c_str() + 4, angle);
        }
    }
    // A height or pitch above 100, or NaN, leaves the group with no name, no comment and no text
    // record.
    if (!(height <= 100) || !(pitch <= 100)) {
        group.name.reset();
        group.comment.reset();
        return;
    }
    group.setTextRecord(Point{x, y}, height, pitch, angle * kDegToRad);
}

// A group from the text of its header after "GROUP:".
std::unique_ptr<GroupShape> makeGroup(const std::string& text) {
    // "PART1,Resistor" gives name PART1 and comment Resistor, while " TEXT,hi,X=1,HI=2" also
    // passes "X=1,HI=2" on as text parameters. Text without a comma is all name, and empty text
    // gives neither.
    std::size_t c1 = text.find(',');
    if (c1 == std::string::npos) {
        if (text.empty()) return std::make_unique<GroupShape>(std::nullopt, std::nullopt);
        return std::make_unique<GroupShape>(text, std::nullopt);
    }
    std::string name = text.substr(0, c1);
    std::size_t c2 = text.find(',', c1 + 1);
    std::string comment = text.substr(c1 + 1, c2 == std::string::npos ? std::string::npos : c2 - c1 - 1);
    auto group = std::make_unique<GroupShape>(name, comment);
    // Only a name of exactly " TEXT", leading blank included, followed by a second comma carries
    // text parameters.
    if (c2 != std::string::npos && name == " TEXT") applyTextParameters(*group, text.substr(c2 + 1));
    return group;
}

// Accepts a line with or without the "GROUP:" prefix; the text ends at the line end or at the
// first zero byte.
std::string headerText(const std::string& headerLine) {
    std::string t = headerLine.compare(0, 6, "GROUP:") == 0 ? headerLine.substr(6) : headerLine;
    stripLineEnd(t);
    t.resize(std::strlen(t.c_str()));
    return t;
}

}  // namespace

// Reads from the header line to the ENDGR: that closes it, or to end of file, and returns the
// outermost group, or null if it ended up empty. Lines that match no prefix are skipped.
std::unique_ptr<GroupShape> readGroup(LineReader& in, const std::string& header, ItemTally* tally) {
    // Open groups, innermost last. Kept on the heap, so a file that opens
    // thousands of groups without closing them cannot exhaust the stack.
    std::vector<std::unique_ptr<GroupShape>> open;
    open.push_back(makeGroup(headerText(header)));
    // Pops the innermost group and discards it if empty. While an outer group is still open, the
    // result is attached to it and null is returned, so only the outermost close yields the part.
    auto close = [&open]() -> std::unique_ptr<GroupShape> {
        std::unique_ptr<GroupShape> done = std::move(open.back());
        open.pop_back();
        if (done->empty()) done.reset();
        if (!open.empty()) {
            if (done) open.back()->appendChild(std::move(done));
            return nullptr;
        }
        return done;
    };
    char line[kBodyBuffer];
    long n;
    // readPiece returns a negative count at end of file.
    while ((n = in.readPiece(line, sizeof line)) >= 0) {
        // Asked only for a dropped record: counting lines costs nothing otherwise.
        const bool endsLine = n > 0 && line[n - 1] == '\n';
        stripLineEnd(line);
        std::unique_ptr<Shape> shape;
        const char* record = nullptr;
        if (startsWith(line, "LAND:")) {
            shape = parseLand(line + 5);
            record = "LAND: record";
        } else if (startsWith(line, "LINE:")) {
            shape = parseLine(line + 5);
            record = "LINE: record";
        } else if (startsWith(line, "RECT:")) {
            shape = parseRect(line + 5);
            record = "RECT: record";
        } else if (startsWith(line, "ARC:")) {
            shape = parseArc(line + 4);
            record = "ARC: record";
        } else if (startsWith(line, "GROUP:")) {
            open.push_back(makeGroup(headerText(line)));
            continue;
        } else if (startsWith(line, "ENDGR:")) {
            std::unique_ptr<GroupShape> done = close();
            // The outermost ENDGR: ends reading, and later lines stay unread.
            if (open.empty()) return done;
            continue;
        }
        if (shape) {
            open.back()->appendChild(std::move(shape));
        } else if (record && tally) {
            // Every layer is the host's own: a dropped record is a faulty one.
            const uint64_t next = in.lineNumber();
            tally->malformed(record, endsLine && next > 1 ? next - 1 : next);
        }
    }
    // End of file: every group still open closes here.
    std::unique_ptr<GroupShape> result;
    while (!open.empty()) result = close();
    return result;
}

namespace {

// The text of a header piece as the list keeps it and the lookup compares
// it: after "GROUP:", without its line end, up to a zero byte, at most 127
// characters (a longer header is found by those, so every listed part loads).
std::string_view listedHeaderText(std::string_view piece) {
    // Callers pass only pieces already known to start with "GROUP:", which substr(6) relies on.
    std::string_view text = withoutLineEnd(piece.substr(6));
    return text.substr(0, std::min(text.find('\0'), std::size_t(127)));
}

bool isHeader(std::string_view piece) { return piece.size() >= 6 && std::memcmp(piece.data(), "GROUP:", 6) == 0; }

}  // namespace

// Opens path in text mode and reads the part from its start; if opening fails, diag gets
// CannotOpen.
std::unique_ptr<GroupShape> loadNativePart(const std::string& path, const std::string& listedText,
                                           ReadDiagnostics* diag, const PartStart* at) {
    LineReader in;
    if (!in.open(path, LineReader::Mode::Text)) {
        if (diag) diag->fail(ReadProblem::CannotOpen, openFailure(path));
        return nullptr;
    }
    return loadNativePart(in, listedText, diag, at);
}

std::unique_ptr<GroupShape> loadNativePart(LineReader& in, const std::string& listedText, ReadDiagnostics* diag,
                                           const PartStart* at) {
    std::string_view line;
    // With a start, the piece at its offset must be a header whose listed text equals listedText,
    // so a stale offset fails as NoSuchPart instead of reading another part.
    if (at && (!in.seek(static_cast<long>(at->offset)) || !in.nextPiece(line, kBodyBuffer) ||
               !isHeader(line) || listedHeaderText(line) != listedText)) {
        if (diag) diag->fail(ReadProblem::NoSuchPart);
        return nullptr;
    }
    // With a start the header is already in line and the body runs at once; otherwise the scan
    // takes the first matching header, nested ones included.
    while (at || in.nextPiece(line, kBodyBuffer)) {
        if (at || (isHeader(line) && listedHeaderText(line) == listedText)) {
            ItemTally tally;
            std::unique_ptr<GroupShape> part = readGroup(in, std::string(line), &tally);
            tally.settle(diag, !part);
            return part;
        }
    }
    if (diag) diag->fail(ReadProblem::NoSuchPart);
    return nullptr;
}

// Before the "[Libraries]" line every header is only passed to out.shadow. After it, each
// top-level group is added with its header's offset, up to a piece starting with '[' or end of
// file.
void listNativeParts(LineReader& in, PartList& out) {
    std::string_view line;
    bool inSection = false;
    while (!inSection) {
        // A file without a "[Libraries]" line lists nothing.
        if (!in.nextPiece(line, kBodyBuffer)) return;
        inSection = startsWith(line, "[Libraries]");
        if (isHeader(line)) out.shadow(listedHeaderText(line), false);
    }
    int depth = 0;
    // Only "GROUP:", "ENDGR:" and a section's "[" matter here: the shapes
    // between them, most of the file, are passed over at the speed of a
    // scan for line feeds.
    static const FirstBytes kListedLines("GE[");
    while (in.skipPiecesExcept(kListedLines, kBodyBuffer)) {
        // Offset taken before the header is read, which loadNativePart later seeks back to.
        const uint64_t at = in.tell();
        if (!in.nextPiece(line, kBodyBuffer)) break;
        if (!line.empty() && line[0] == '[') break;
        if (isHeader(line)) {
            // depth counts open groups, so only an unnested header becomes a listed part.
            if (depth == 0) {
                const PartStart start{at, 0};
                out.add(listedHeaderText(line), {}, 0, &start);
            } else {
                // The lookup meets nested groups too; text groups are many and
                // their names all begin with a blank, as no part's does.
                const std::string_view text = listedHeaderText(line);
                if (!text.empty() && text[0] == ' ')
                    out.shadowBlankKeys();
                else
                    out.shadow(text, false);
            }
            ++depth;
        } else if (startsWith(line, "ENDGR:")) {
            // A stray ENDGR: at depth 0 is ignored, which keeps depth from going negative.
            if (depth > 0) --depth;
        }
    }
}

}  // namespace tarv

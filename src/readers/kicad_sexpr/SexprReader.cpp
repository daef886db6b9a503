#include "readers/kicad_sexpr/SexprReader.h"

#include <cmath>
#include <cstring>
#include <string_view>

#include "base/Math.h"
#include "base/Numbers.h"
#include "config/HostConfig.h"
#include "readers/Library.h"
#include "readers/font/StrokeFont.h"
#include "readers/kicad_sexpr/SexprInternal.h"

namespace tarv {

namespace {

// A row's start state: the list's layer table stands before the module.
constexpr uint16_t kLayerTableApplies = 1;

// The item buffer of this thread: handlers work on it in place.
thread_local char itemBuffer[kSexprItemChars + 1];

// Module header lines are read in pieces of at most 255 characters.
constexpr std::size_t kModuleLineBuffer = 256;

bool isWhite(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The module name of a header line, or false when the line is no usable
// "(module " line. Board files put "library:" in front of the name.
bool moduleNameOfLine(std::string_view line, std::string_view& name) {
    std::size_t p = 0;
    while (p < line.size() && isWhite(static_cast<unsigned char>(line[p]))) ++p;
    std::string_view rest = line.substr(p);
    if (rest.size() < 8 || !equalNoCase(rest.substr(0, 8), "(module ")) return false;
    rest = rest.substr(8);
    std::size_t colon = rest.find(':');
    if (colon != std::string_view::npos) {
        std::size_t blank = rest.find(' ', colon + 1);
        if (blank == std::string_view::npos) return false;
        name = rest.substr(colon + 1, blank - colon - 1);
        return true;
    }
    // The piece is not zero-terminated: look for the end within it.
    if (rest.empty()) return false;
    std::size_t end = 1;
    while (end < rest.size() && static_cast<unsigned char>(rest[end]) > 32) ++end;
    name = rest.substr(0, end);
    return true;
}

// One entry "(N name type)" of a board's layer table: the copper names of
// layers 0 and 31 are kept (quotes taken off), the rest is of no use here.
void readLayerTableLine(std::string_view line, SexprModuleContext& context) {
    std::size_t p = 0;
    while (p < line.size() && isWhite(static_cast<unsigned char>(line[p]))) ++p;
    if (p >= line.size() || line[p] != '(') return;
    std::size_t digits = ++p;
    while (p < line.size() && line[p] >= '0' && line[p] <= '9') ++p;
    std::string_view number = line.substr(digits, p - digits);
    if (number != "0" && number != "31") return;
    if (p >= line.size() || line[p] != ' ') return;
    std::size_t start = ++p;
    while (p < line.size() && line[p] != ' ' && line[p] != ')') ++p;
    std::string_view name = line.substr(start, p - start);
    if (!name.empty() && name.front() == '"') name.remove_prefix(1);
    if (!name.empty() && name.back() == '"') name.remove_suffix(1);
    if (name.empty()) return;
    (number == "0" ? context.topCopperName : context.bottomCopperName).assign(name);
}

// The line without white space around it.
std::string_view trimmed(std::string_view line) {
    while (!line.empty() && isWhite(static_cast<unsigned char>(line.front()))) line.remove_prefix(1);
    while (!line.empty() && isWhite(static_cast<unsigned char>(line.back()))) line.remove_suffix(1);
    return line;
}

// Sets the context for one module load and clears it again afterwards.
class ModuleContextScope {
public:
    ModuleContextScope() { sexprModuleContext() = SexprModuleContext(); }
    ~ModuleContextScope() { sexprModuleContext() = SexprModuleContext(); }
    ModuleContextScope(const ModuleContextScope&) = delete;
    ModuleContextScope& operator=(const ModuleContextScope&) = delete;
};

template <typename Handler>
std::unique_ptr<Shape> asShape(Handler handler, char* item) {
    return std::unique_ptr<Shape>(handler(item).release());
}

}  // namespace

SexprModuleContext& sexprModuleContext() {
    // Per thread: each thread's load sets and clears its own.
    thread_local SexprModuleContext context;
    return context;
}

const SexprItemEntry SexprItemTable[6] = {
    {"(fp_line ", 9, [](char* item) { return asShape(readFpLine, item); }, "fp_line item"},
    {"(pad ", 5, [](char* item) { return asShape(readPad, item); }, "pad"},
    {"(fp_text ", 9, [](char* item) { return asShape(readFpText, item); }, "fp_text item"},
    {"(fp_circle ", 11, [](char* item) { return asShape(readFpCircle, item); }, "fp_circle item"},
    {"(fp_arc ", 8, [](char* item) { return asShape(readFpArc, item); }, "fp_arc item"},
    {"(fp_poly ", 9, [](char* item) { return asShape(readFpPoly, item); }, "fp_poly item"},
};

char* advanceWithin(char* text, std::size_t n) {
    while (n > 0 && *text != '\0') {
        ++text;
        --n;
    }
    return text;
}

const char* skipSpaces(const char* text) {
    while (isWhite(static_cast<unsigned char>(*text))) ++text;
    return text;
}

const char* moduleNameEnd(const char* text) {
    if (*text == '\0') return nullptr;
    const char* p = text + 1;
    while (static_cast<unsigned char>(*p) > 32) ++p;
    return p;
}

const char* nextNumberStart(const char* text) {
    if (*text == '\0') return nullptr;
    const char* p = text + 1;
    while (*p != ' ') {
        if (*p == '\0' || *p == ')') return nullptr;
        ++p;
    }
    p = skipSpaces(p);
    if (*p == '+' || *p == '-' || *p == '.' || (*p >= '0' && *p <= '9')) return p;
    return nullptr;
}

int readNumbers(const char* text, double* a, double* b, double* c) {
    readRealField(text, *a);
    const char* p = nextNumberStart(text);
    if (!p) return 1;
    readRealField(p, *b);
    if (!c) return 2;
    p = nextNumberStart(p);
    if (!p) return 2;
    readRealField(p, *c);
    return 3;
}

int kicadLayer(const char* text) {
    // KiCad 6 and later quote every layer name; KiCad 5 may.
    if (text[0] == '"') ++text;
    const SexprModuleContext& context = sexprModuleContext();
    auto named = [text](const std::string& name) {
        if (name.empty() || std::strncmp(text, name.c_str(), name.size()) != 0) return false;
        const char after = text[name.size()];
        return after == '\0' || after == ')' || after == ' ' || after == '"';
    };
    if (named(context.topCopperName)) return TopCopper;
    if (named(context.bottomCopperName)) return BottomCopper;
    struct Name {
        const char* text;
        int layer;
    };
    static const Name front[] = {{"F.Cu", TopCopper},     {"F.SilkS", TopSilk}, {"F.Mask", TopMask},
                                 {"F.Paste", TopPaste}, {"F.Fab", TopFab}};
    static const Name back[] = {{"B.Cu", BottomCopper},     {"B.SilkS", BottomSilk},
                                {"B.Mask", BottomMask},     {"B.Paste", BottomPaste},
                                {"B.Fab", BottomFab}};
    static const Name edge[] = {{"Edge.Cuts", Outline}};
    const Name* names = edge;
    std::size_t count = 1;
    if (text[0] == 'F') {
        names = front;
        count = 5;
    } else if (text[0] == 'B') {
        names = back;
        count = 5;
    }
    for (std::size_t i = 0; i < count; ++i)
        if (startsWithNoCase(text, names[i].text)) return names[i].layer;
    return -1;
}

bool isBareModuleLine(std::string_view line) {
    std::size_t p = 0;
    while (p < line.size() && isWhite(static_cast<unsigned char>(line[p]))) ++p;
    line = line.substr(p);
    if (line.size() < 7 || !equalNoCase(line.substr(0, 7), "(module")) return false;
    for (char c : line.substr(7))
        if (!isWhite(static_cast<unsigned char>(c))) return false;
    return true;
}

std::string joinedModuleLine(std::string_view nextLine) {
    std::size_t p = 0;
    while (p < nextLine.size() && isWhite(static_cast<unsigned char>(nextLine[p]))) ++p;
    std::string_view rest = withoutLineEnd(nextLine.substr(p));
    if (rest.empty()) return std::string();
    std::string joined = "(module ";
    joined.append(rest);
    joined.push_back(' ');
    return joined;
}

namespace {
// Reads header pieces, joining a bare "(module" line with the line after it.
// visit(name, line, at) returns true to stop; every other line goes to
// other(line, at); at is where the line (or the bare pair) starts.
template <typename Visit, typename Other>
bool scanModuleLines(LineReader& file, Visit visit, Other other) {
    std::string_view line;
    for (uint64_t at = file.tell(); file.nextPiece(line, kModuleLineBuffer); at = file.tell()) {
        // Most lines of a board are no header: one look at the first
        // bytes after the indent passes them to other().
        std::size_t p = 0;
        while (p < line.size() && isWhite(static_cast<unsigned char>(line[p]))) ++p;
        const bool mayBeHeader = line.size() - p >= 7 && line[p] == '(' && lowerAscii(line[p + 1]) == 'm';
        std::string_view found;
        if (mayBeHeader && isBareModuleLine(line)) {
            if (!file.nextPiece(line, kModuleLineBuffer)) return false;
            const std::string joined = joinedModuleLine(line);
            if (moduleNameOfLine(joined, found) && visit(found, std::string_view(joined), at)) return true;
            continue;
        }
        if (mayBeHeader && moduleNameOfLine(line, found) && visit(found, line, at)) return true;
        other(line, at);
    }
    return false;
}

// A board's layer table as the lookup meets it: "(layers" alone on its
// line, one layer a line, up to an empty line or one beginning with ")".
class LayerTableScan {
public:
    enum Step { Outside, Starts, Inside };
    Step feed(std::string_view line, SexprModuleContext* context) {
        const std::string_view t = trimmed(line);
        if (t == "(layers") {
            inTable_ = true;
            return Starts;
        }
        if (!inTable_) return Outside;
        if (t.empty() || t[0] == ')') {
            inTable_ = false;
            return Outside;
        }
        if (context) readLayerTableLine(t, *context);
        return Inside;
    }
    bool inTable() const { return inTable_; }

private:
    bool inTable_ = false;
};

// The header line (or bare pair) that starts at the reader's position, read
// as the lookup reads it: true when it is the header of name.
bool headerHere(LineReader& file, const std::string& name) {
    std::string_view line, found;
    if (!file.nextPiece(line, kModuleLineBuffer)) return false;
    if (!isBareModuleLine(line)) return moduleNameOfLine(line, found) && equalNoCase(found, name);
    if (!file.nextPiece(line, kModuleLineBuffer)) return false;
    const std::string joined = joinedModuleLine(line);
    return moduleNameOfLine(joined, found) && equalNoCase(found, name);
}

// Reads the layer table that starts at the reader's position into context.
void readLayerTable(LineReader& file, SexprModuleContext& context) {
    LayerTableScan table;
    std::string_view line;
    while (file.nextPiece(line, kModuleLineBuffer))
        if (table.feed(line, &context) == LayerTableScan::Outside) return;
}

}  // namespace

int findModuleLine(LineReader& file, const std::string& name, SexprModuleContext* context,
                   uint32_t occurrence) {
    LayerTableScan table;
    auto layerTable = [&](std::string_view line, uint64_t) {
        if (context) table.feed(line, context);
    };
    // A board places a module as often as it is used; earlier ones are passed.
    auto wanted = [&](std::string_view found, std::string_view, uint64_t) {
        if (!equalNoCase(found, name)) return false;
        if (occurrence == 0) return true;
        --occurrence;
        return false;
    };
    return scanModuleLines(file, wanted, layerTable) ? 0 : -1;
}

int firstModuleName(LineReader& file, std::string& buffer) {
    auto take = [&](std::string_view found, std::string_view, uint64_t) {
        buffer.assign(found);
        return true;
    };
    return scanModuleLines(file, take, [](std::string_view, uint64_t) {}) ? 0 : 1;
}

char* nextSexprItem(LineReader& file, uint64_t* line) {
    char* out = itemBuffer;
    out[0] = '\0';
    int c = file.getChar();
    while (c != EOF && isWhite(c)) c = file.getChar();
    if (c == EOF) return out;
    if (c == ')') {
        out[0] = ')';
        out[1] = '\0';
        return out;
    }
    // Bare words between items are passed over.
    while (c != '(') {
        c = file.getChar();
        if (c == EOF) return out;
    }
    // The "(" was the last byte read: the line of the next one is its own.
    if (line) *line = file.lineNumber();
    std::size_t n = 0;
    out[n++] = '(';
    int depth = 1;
    while (n < kSexprItemChars && (c = file.getChar()) != EOF) {
        // Line breaks and tabs vanish, so an item spread over lines becomes one line.
        if (c != ' ' && isWhite(c)) continue;
        out[n++] = static_cast<char>(c);
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            int next = file.getChar();
            while (next != EOF && isWhite(next)) next = file.getChar();
            if (next != EOF) file.ungetChar(next);
            if (depth == 1) break;
            --depth;
        }
    }
    out[n] = '\0';
    return out;
}

std::unique_ptr<GroupShape> readFpText(char* item) {
    // "(fp_text", the kind of text, then the text itself, each ended by a blank.
    char* kindStart = std::strchr(item, ' ');
    if (!kindStart) return nullptr;
    char* textStart = std::strchr(kindStart + 1, ' ');
    if (!textStart) return nullptr;
    ++textStart;
    char* textEnd = std::strchr(textStart, ' ');
    if (!textEnd) return nullptr;
    *textEnd = '\0';
    const char* text = textStart;

    const char* at = textEnd + 1;
    if (!startsWithNoCase(at, "(at ")) return nullptr;
    double x = kMissing, y = kMissing, angle = 0;
    if (readNumbers(at + 4, &x, &y, &angle) < 2) return nullptr;

    const char* layerItem = std::strchr(at + 4, '(');
    if (!layerItem || !startsWithNoCase(layerItem, "(layer ")) return nullptr;
    const char* layerName = layerItem + 7;
    int layer = kicadLayer(layerName);
    if (layer < 0) return nullptr;
    // KiCad's field placeholders such as %R on the fabrication layers.
    if ((layer == TopFab || layer == BottomFab) && text[0] == '%') return nullptr;

    static const char kFont[] = "(effects (font ";
    const char* effects = std::strchr(layerName, '(');
    if (!effects || !startsWithNoCase(effects, kFont)) return nullptr;
    const char* sizes = effects + (sizeof kFont - 1);
    // A font without a size has KiCad's default one.
    double height = kKicadDefaultTextSize, pitch = kKicadDefaultTextSize;
    if (startsWithNoCase(sizes, "(size ")) {
        sizes += 6;
        if (readNumbers(sizes, &height, &pitch, nullptr) != 2) return nullptr;
    }
    const char* thickness = sizes[0] == '(' ? sizes : std::strchr(sizes, '(');
    if (!thickness || !startsWithNoCase(thickness, "(thickness ")) return nullptr;
    double strokeWidth = kMissing;
    readRealField(thickness + 11, strokeWidth);
    // On a board the angle is written in the board's frame.
    const double moduleAngle = sexprModuleContext().angle;
    if (moduleAngle != 0) angle -= moduleAngle;
    return fpTextShape(text, x, y, angle, layer, height, pitch, strokeWidth);
}

std::unique_ptr<GroupShape> fpTextShape(const char* text, double x, double y, double angle,
                                        int layer, double height, double pitch,
                                        double strokeWidth) {
    if (x > 100 || y > 100 || height > 100 || pitch > 100) return nullptr;

    TextStyle style;
    style.angle = angle;
    style.height = height;
    style.pitch = pitch;
    style.widthIndex = nearestLineDef(strokeWidth);
    style.layer = layer;
    style.mirrored =
        (layer == BottomCopper || layer == BottomMask || layer == BottomSilk) ? 1 : 0;

    // KiCad anchors a text at its middle; the strokes start at the first character.
    const double n = static_cast<double>(std::strlen(text));
    const double theta = angle * kPi / 180;
    const double startX = x - math::cos(theta) * pitch * n / 2;
    const double startY = -y - math::sin(theta) * height * n / 2;
    return textToStrokes(startX, startY, text, style);
}

namespace {

// Whether an item that its handler may drop stands on a layer the host has
// no counterpart for (a pad on none of its layers), or is one of KiCad's
// field placeholders on a fabrication layer: the host cannot take it. Asked
// before the handler, which may cut the item's text apart.
bool sexprItemForeign(const char* item, bool pad) {
    if (pad) {
        const char* layers = std::strstr(item, "(layers ");
        return layers && padLayerSet(layers + 8) == 0;
    }
    const char* at = std::strstr(item, "(layer ");
    if (!at) return false;
    const int layer = kicadLayer(at + 7);
    if (layer < 0) return true;
    if ((layer != TopFab && layer != BottomFab) || !startsWithNoCase(item, "(fp_text ")) return false;
    // "(fp_text KIND TEXT ...": the text, KiCad's %R and %V among them.
    const char* kind = std::strchr(item, ' ');
    const char* text = kind ? std::strchr(kind + 1, ' ') : nullptr;
    return text && text[1] == '%';
}

}  // namespace

std::unique_ptr<GroupShape> readSexprModule(LineReader& file, const std::string& name,
                                            uint32_t occurrence, ReadDiagnostics* diag,
                                            const PartStart* at, const PartStart* tableAt) {
    ModuleContextScope scope;
    SexprModuleContext& context = sexprModuleContext();
    bool found;
    if (at) {
        // The layer table the lookup would have met on its way, then the header.
        const bool table = at->state & kLayerTableApplies;
        if (table && tableAt && file.seek(static_cast<long>(tableAt->offset))) readLayerTable(file, context);
        found = (!table || tableAt) && file.seek(static_cast<long>(at->offset)) && headerHere(file, name);
    } else {
        found = findModuleLine(file, name, &context, occurrence) == 0;
    }
    if (!found) {
        if (diag) diag->fail(ReadProblem::NoSuchPart);
        return nullptr;
    }
    auto part = std::make_unique<GroupShape>(name, std::nullopt);
    ItemTally tally;
    for (;;) {
        uint64_t line = 0;
        char* item = nextSexprItem(file, diag ? &line : nullptr);
        if (item[0] == '\0' || item[0] == ')') break;
        // The module's own placement: on a board its rotation is taken off
        // the angles of its pads and texts (a library's module has none).
        if (startsWithNoCase(item, "(at ")) {
            double x = 0, y = 0, angle = 0;
            if (readNumbers(item + 4, &x, &y, &angle) == 3 && std::fabs(angle) <= 3600)
                context.angle = angle;
            continue;
        }
        for (const SexprItemEntry& entry : SexprItemTable) {
            if (!startsWithNoCase(item, entry.keyword)) continue;
            const bool foreign = diag && sexprItemForeign(item, &entry == &SexprItemTable[1]);
            std::unique_ptr<Shape> shape = entry.handler(item);
            if (shape)
                part->appendChild(std::move(shape));
            else if (foreign)
                tally.foreign(entry.name);
            else
                tally.malformed(entry.name, line);
            break;
        }
    }
    tally.settle(diag, part->empty());
    if (part->empty()) return nullptr;
    part->appendChild(makeOriginMark());
    return part;
}

bool sexprModuleName(std::string_view line, std::string_view& name) {
    return moduleNameOfLine(line, name);
}

namespace {

// The text of "(fp_text reference TEXT" at the start of line (white space
// before it allowed), quotes taken off; false for any other line.
bool referenceOfLine(std::string_view line, std::string& label) {
    line = trimmed(line);
    static constexpr std::string_view kTag = "(fp_text reference ";
    if (!startsWithNoCase(line, kTag)) return false;
    std::string_view text = line.substr(kTag.size());
    if (!text.empty() && text.front() == '"') {
        text.remove_prefix(1);
        text = text.substr(0, text.find('"'));
    } else {
        std::size_t end = 0;
        while (end < text.size() && !isWhite(static_cast<unsigned char>(text[end])) && text[end] != ')')
            ++end;
        text = text.substr(0, end);
    }
    label.assign(text);
    return true;
}

// The name the list shows for a header line: behind the first colon (or
// from the start) up to the first blank; false when no blank follows.
bool listedModuleName(std::string_view line, std::string_view& name) {
    std::size_t p = 0;
    while (p < line.size() && isWhite(static_cast<unsigned char>(line[p]))) ++p;
    std::string_view rest = line.substr(p);
    if (!startsWithNoCase(rest, "(module ")) return false;
    rest = rest.substr(8);
    std::size_t start = 0;
    const std::size_t colon = rest.find(':');
    if (colon != std::string_view::npos) start = colon + 1;
    const std::size_t blank = rest.find(' ', start);
    if (blank == std::string_view::npos) return false;
    name = rest.substr(start, blank - start);
    return true;
}

}  // namespace

void listSexprModules(LineReader& file, PartList& out, ReadDiagnostics* diag) {
    // A board says so before its first module.
    bool board = false, modulesMet = false;
    // Boards only: modules met so far, by their name folded as the loader
    // compares names, so that each row loads its own placement.
    PlacementCounter placements;
    std::string folded;
    std::string name, label;
    uint32_t occurrence = 0;
    bool open = false, labelled = false;
    PartStart start;
    // The layer table the lookup reads on its way: one is kept as the list's
    // context; a second, or one the lookup could read otherwise than a
    // line at a time, ends the index for the rows after it.
    LayerTableScan table;
    bool tableMet = false;
    auto addOpen = [&] {
        if (open) {
            out.markBoard();  // only a board's modules are held open
            out.add(name, label, occurrence, &start);
        }
        open = false;
    };
    auto header = [&](std::string_view loaded, std::string_view line, uint64_t at) {
        addOpen();
        modulesMet = true;
        if (table.inTable()) out.closeIndex();
        std::string_view listed;
        // A name the loader reads otherwise (a control character in it, a
        // blank first) would be listed and never load: it is not listed.
        const bool listable = listedModuleName(line, listed) && listed == loaded;
        if (!listable && diag) {
            ++diag->skipped;
            diag->noteSkipped("module name", true, 1);
        }
        start = PartStart{at, tableMet ? kLayerTableApplies : uint16_t(0)};
        if (!board) {
            if (listable)
                out.add(listed, {}, 0, &start);
            else  // the lookup, ignoring case, finds it all the same
                out.shadow(loaded, true);
            return false;
        }
        folded.assign(loaded);
        for (char& c : folded) c = lowerAscii(c);
        const uint32_t k = placements.next(folded);
        if (!listable) return false;
        name.assign(listed);
        label.clear();
        occurrence = k;
        open = true;
        labelled = false;
        return false;
    };
    auto other = [&](std::string_view line, uint64_t at) {
        switch (table.feed(line, nullptr)) {
        case LayerTableScan::Starts:
            if (tableMet || at == LineReader::kNoOffset) out.closeIndex();
            out.setContext(PartStart{at, 0});
            tableMet = true;
            break;
        case LayerTableScan::Inside:
            if (line.empty() || line.back() != '\n') out.closeIndex();  // a line cut into pieces
            break;
        default: break;
        }
        if (open && !labelled) {
            labelled = referenceOfLine(line, label);
        } else if (!modulesMet && startsWithNoCase(trimmed(line), "(kicad_pcb")) {
            board = true;
        }
    };
    scanModuleLines(file, header, other);
    addOpen();
}

}  // namespace tarv

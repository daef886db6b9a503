// Finding footprints in a KiCad 6-9 file without holding the file: the
// stream is walked token by token, bodies that are not wanted are skipped
// by counting parentheses, and only the wanted footprint becomes a tree.
#include "readers/kicad6/Kicad6Reader.h"

#include <cmath>

#include "readers/Library.h"
#include "readers/kicad6/Kicad6Internal.h"

namespace tarv {

namespace kicad6 {

namespace {

// The tree size of this thread's last load (tests hold it to a bound).
thread_local std::size_t treeBytes = 0;

// Sub-lists of a footprint that never give a shape, passed over unread so
// that embedded 3D models and files cost no memory.
const std::vector<std::string_view> kSkippedHeads = {"model", "embedded_files", "embedded_fonts",
                                                     "zone", "group"};

constexpr std::size_t kNameLimit = 255;

bool listable(std::string_view name) {
    if (name.empty() || name.size() > kNameLimit) return false;
    for (char c : name)
        if (static_cast<unsigned char>(c) < 32) return false;
    return true;
}

// Walks the footprints of a footprint file (top level) or a board (inside
// "(kicad_pcb"), picking up the board's layer table on the way.
class FootprintWalker {
public:
    explicit FootprintWalker(LineReader& in) : s_(in) {}

    // Moves to the next "(footprint NAME" header; false at the end of input.
    // The stream then stands behind the name, inside the footprint's list.
    bool nextFootprint();
    std::string_view name() const { return name_; }
    bool nameWhole() const { return nameWhole_; }
    // The footprint stands on a board.
    bool onBoard() const { return inBoard_; }
    // Skips the rest of the footprint; false when the input ends first.
    bool skipFootprint() { return s_.skipTo(footprintDepth_ - 1); }
    // The same, looking at its direct children on the way for its reference
    // ("(property "Reference" R" from KiCad 8 on, "(fp_text reference R"
    // before), left empty when there is none.
    bool skipFootprint(std::string& reference);
    SexprStream& stream() { return s_; }
    const BoardLayers& layers() const { return layers_; }

    // Where the current footprint starts, as a row keeps it: its "(" and the
    // walker's state there; false when that cannot be kept.
    bool start(PartStart& at) const { return encode(headerAt_, footprintDepth_, inBoard_, at); }
    // Layer tables met so far, and where the last one starts.
    int layerTables() const { return layerTables_; }
    bool layersStart(PartStart& at) const { return encode(layersAt_, layersDepth_, true, at); }
    // Lists met by nextFootprint since the walker began or resumed.
    uint64_t listsOpened() const { return listsOpened_; }
    // Goes to the footprint at at (the file sought), the layer table at
    // layersAt read first when at says it applies; then nextFootprint
    // finds that footprint. False when either cannot be reached.
    bool resume(LineReader& in, const PartStart& at, const PartStart* layersAt);

private:
    static constexpr uint16_t kLayersApply = 1, kOnBoard = 2;
    static constexpr long kDepthBias = 8192;
    bool encode(uint64_t offset, long depth, bool onBoard, PartStart& at) const {
        if (offset == LineReader::kNoOffset || depth < 1 - kDepthBias || depth > kDepthBias - 1) return false;
        at.offset = offset;
        at.state = static_cast<uint16_t>(((depth + kDepthBias) << 2) | (onBoard ? kOnBoard : 0) |
                                         (layerTables_ > 0 ? kLayersApply : 0));
        return true;
    }
    static long depthOf(const PartStart& at) { return static_cast<long>(at.state >> 2) - kDepthBias; }
    bool readLayers(long depth);

    SexprStream s_;
    bool inBoard_ = false;
    long boardDepth_ = 0;
    long footprintDepth_ = 0;
    std::string name_;
    bool nameWhole_ = false;
    BoardLayers layers_;
    uint64_t headerAt_ = LineReader::kNoOffset;
    uint64_t layersAt_ = LineReader::kNoOffset;
    long layersDepth_ = 0;
    int layerTables_ = 0;
    uint64_t listsOpened_ = 0;
};

bool FootprintWalker::readLayers(long depth) {
    SexprTree table;
    if (!table.readList(s_, {"layers"})) return false;
    layers_.read(table.root());
    layersDepth_ = depth;
    ++layerTables_;
    return true;
}

bool FootprintWalker::resume(LineReader& in, const PartStart& at, const PartStart* layersAt) {
    if (at.state & kLayersApply) {
        if (!layersAt || !in.seek(static_cast<long>(layersAt->offset))) return false;
        s_.restart(depthOf(*layersAt) - 1);
        if (s_.next() != SexprStream::Open || s_.next() != SexprStream::Atom || s_.atom() != "layers" ||
            !readLayers(depthOf(*layersAt)))
            return false;
    }
    if (!in.seek(static_cast<long>(at.offset))) return false;
    const long depth = depthOf(at);
    s_.restart(depth - 1);
    inBoard_ = (at.state & kOnBoard) != 0;
    boardDepth_ = depth - 1;
    listsOpened_ = 0;
    return true;
}

bool FootprintWalker::nextFootprint() {
    for (;;) {
        SexprStream::Token t = s_.next();
        if (t == SexprStream::End || t == SexprStream::Broken) return false;
        if (t == SexprStream::Close) {
            if (inBoard_ && s_.depth() < boardDepth_) inBoard_ = false;
            continue;
        }
        if (t == SexprStream::Atom) continue;
        ++listsOpened_;
        const long depth = s_.depth();
        const uint64_t open = s_.offset();
        t = s_.next();
        if (t != SexprStream::Atom) {
            // A list without a head word: pass it over.
            if (t == SexprStream::Open && !s_.skipTo(depth - 1)) return false;
            continue;
        }
        const std::string_view head = s_.atom();
        const bool topLevel = !inBoard_ && depth <= 1;
        if (topLevel && head == "kicad_pcb") {
            inBoard_ = true;
            boardDepth_ = depth;
            continue;
        }
        const bool footprintLevel = inBoard_ ? depth == boardDepth_ + 1 : topLevel;
        if (footprintLevel && head == "footprint") {
            t = s_.next();
            if (t == SexprStream::Atom) {
                name_.assign(s_.atom());
                nameWhole_ = !s_.truncated();
                footprintDepth_ = depth;
                headerAt_ = open == LineReader::kNoOffset ? open : open - 1;
                return true;
            }
            if (t == SexprStream::Close) continue;
            if (!s_.skipTo(depth - 1)) return false;
            continue;
        }
        if (inBoard_ && depth == boardDepth_ + 1 && head == "layers") {
            layersAt_ = open == LineReader::kNoOffset ? open : open - 1;
            if (!readLayers(depth)) return false;
            continue;
        }
        if (!s_.skipTo(depth - 1)) return false;
    }
}

bool FootprintWalker::skipFootprint(std::string& reference) {
    reference.clear();
    for (;;) {
        SexprStream::Token t = s_.next();
        if (t == SexprStream::End || t == SexprStream::Broken) return false;
        if (t == SexprStream::Close) {
            if (s_.depth() < footprintDepth_) return true;
            continue;
        }
        if (t == SexprStream::Atom) continue;
        // A child list, read as far as its first words and passed over whole.
        const long depth = s_.depth();
        t = s_.next();
        if (t == SexprStream::Atom && reference.empty()) {
            const bool property = s_.atom() == "property";
            if (property || s_.atom() == "fp_text") {
                t = s_.next();
                if (t == SexprStream::Atom && s_.atom() == (property ? "Reference" : "reference")) {
                    t = s_.next();
                    if (t == SexprStream::Atom) reference.assign(s_.atom());
                }
            }
        }
        if (t == SexprStream::End || t == SexprStream::Broken) return false;
        if (!s_.skipTo(depth - 1)) return false;
    }
}

}  // namespace

void BoardLayers::read(SNode table) {
    userToCanonical_.clear();
    for (SNode entry = table.at(1); entry; entry = entry.next()) {
        if (!entry.isList()) continue;
        const std::string_view canonical = entry.at(1).text();
        const std::string_view user = entry.at(3).text();
        if (canonical.empty() || user.empty() || user == canonical) continue;
        userToCanonical_.emplace_back(std::string(user), std::string(canonical));
    }
}

std::string_view BoardLayers::resolve(std::string_view name) const {
    for (const auto& [user, canonical] : userToCanonical_)
        if (user == name) return canonical;
    return name;
}

std::string_view listedName(std::string_view raw) {
    const std::size_t colon = raw.find(':');
    return colon == std::string_view::npos ? raw : raw.substr(colon + 1);
}

std::size_t lastTreeBytes() { return treeBytes; }

}  // namespace kicad6

namespace {

// A footprint the input ends inside (or inside a quoted string of it); line:
// where it begins.
void reportUnclosed(ReadDiagnostics* diag, std::string_view name, uint64_t line) {
    if (diag)
        diag->fail(ReadProblem::Damaged, "the file ends inside footprint \"" + std::string(name) + "\"",
                   line);
}

}  // namespace

void listKicad6Footprints(LineReader& file, PartList& out, ReadDiagnostics* diag) {
    kicad6::FootprintWalker walker(file);
    // Footprints met so far by name, so that each board row loads its own
    // (a footprint outside the board, before it, counts as the loader counts it).
    PlacementCounter placements;
    std::string name, reference;
    PartStart start;
    while (walker.nextFootprint()) {
        const std::string_view listed = kicad6::listedName(walker.name());
        const bool usable = walker.nameWhole() && kicad6::listable(listed);
        if (usable) name.assign(listed);
        const bool board = walker.onBoard();
        // The one layer table a load reads again on its way is the list's context.
        if (walker.layerTables() > 1) out.closeIndex();
        if (walker.layerTables() == 1 && !out.context(start) && walker.layersStart(start)) out.setContext(start);
        const bool known = walker.start(start);
        // Only a listing that stays empty tells where it broke off.
        const uint64_t line = diag && out.empty() ? walker.stream().line() : 0;
        // A footprint whose end is missing is damaged and not offered.
        if (!(board ? walker.skipFootprint(reference) : walker.skipFootprint())) {
            if (out.empty()) reportUnclosed(diag, walker.name(), line);
            return;
        }
        if (!usable) {
            if (diag) {
                ++diag->skipped;
                diag->noteSkipped("footprint name", true, 1);
            }
            continue;
        }
        const uint32_t k = placements.next(name);
        if (board) out.markBoard();
        out.add(name, board ? std::string_view(reference) : std::string_view(), board ? k : 0,
                known ? &start : nullptr);
    }
}

std::unique_ptr<GroupShape> loadKicad6Footprint(LineReader& file, const std::string& name,
                                                uint32_t occurrence, ReadDiagnostics* diag,
                                                const PartStart* at, const PartStart* layersAt) {
    kicad6::treeBytes = 0;
    kicad6::FootprintWalker walker(file);
    if (at && !walker.resume(file, *at, layersAt)) {
        if (diag) diag->fail(ReadProblem::NoSuchPart);
        return nullptr;
    }
    while (walker.nextFootprint()) {
        const std::string_view listed = kicad6::listedName(walker.name());
        const bool named = walker.nameWhole() && kicad6::listable(listed) && listed == name;
        // Sought: the listed footprint must open right there (the reader is
        // in text mode, where offsets are not the file's).
        if (at && (!named || walker.listsOpened() != 1)) break;
        if (!named || occurrence > 0) {
            if (named) --occurrence;
            if (!walker.skipFootprint()) break;
            continue;
        }
        const uint64_t start = diag ? walker.stream().line() : 0;
        kicad6::SexprTree tree;
        const std::string raw(walker.name());
        const bool whole = tree.readList(walker.stream(), {"footprint", raw}, kicad6::kSkippedHeads);
        kicad6::treeBytes = tree.capacity();
        if (!whole) {
            if (diag && tree.size() > kicad6::SexprTree::kLimit)
                diag->fail(ReadProblem::TooLarge, "the footprint's text is larger than 32 MiB", start);
            else
                reportUnclosed(diag, raw, start);
            return nullptr;
        }
        kicad6::Placement placement;
        double rotation = 0;
        // A rotation past ten turns is no placement KiCad writes.
        if (tree.root().find("at").number(3, rotation) && std::fabs(rotation) <= 3600)
            placement.rotation = rotation;
        placement.layers = &walker.layers();
        ItemTally tally;
        std::unique_ptr<GroupShape> part = kicad6::convertFootprint(tree.root(), name, placement, &tally);
        tally.settle(diag, !part);
        return part;
    }
    if (diag) diag->fail(ReadProblem::NoSuchPart);
    return nullptr;
}

}  // namespace tarv

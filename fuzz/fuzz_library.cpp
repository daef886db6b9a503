// One library file: recognition, listing, loading some listed rows as the
// viewer loads them (a board's rows their own placements), their bounds,
// clipboard blocks plain and mirrored, and the preview (fitted; zoomed with
// its options, plain and mirrored) on a canvas that draws nothing. A row
// that does not load must say why, and never that the part it lists is not
// there. Rows load through their starts, and must give the very blocks the
// lookup from the top of the file gives.
#include <cstdint>
#include <string>

#include "FuzzUtil.h"
#include "base/Paths.h"
#include "config/HostConfig.h"
#include "model/ClipboardWriter.h"
#include "model/Mirror.h"
#include "preview/PreviewRenderer.h"
#include "preview/PreviewView.h"
#include "readers/Library.h"
#include "readers/font/StrokeFont.h"

namespace {

void exercise(const tarv::GroupShape& part) {
    tarv::Point min{1e100, 1e100}, max{-1e100, -1e100};
    part.bounds(min, max);
    for (bool flip : {false, true}) {
        std::vector<uint8_t> block;
        if (tarv::clipboardBlock(part, flip, block) == 0 &&
            block.size() != static_cast<std::size_t>(tarv::recordSize(part)) + 14)
            __builtin_trap();
    }
    tarv::fuzz::NullCanvas canvas;
    tarv::drawPreview(canvas, part);
    // The interactive preview: zoomed in and moved, filled pads and pad
    // numbers, the part and its mirrored copy.
    tarv::PreviewTransform view;
    if (tarv::fitPreviewTransform(view, canvas.width(), canvas.height(), min, max)) {
        tarv::zoomPreviewAt(view, 8, 100, 200, min, max);
        tarv::panPreview(view, 37, -12, min, max);
        tarv::PreviewOptions both;
        both.filledPads = both.padNumbers = true;
        tarv::drawPreview(canvas, part, &view, both);
        tarv::drawPreview(canvas, *tarv::mirroredPart(part), &view, both);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        tarv::hostConfig().reset();
        // The stroke font built beside the harness, for the texts of parts.
        tarv::setStrokeFontPath(tarv::programFolder() + "tarvfont.dat");
        return true;
    }();
    (void)ready;
    const std::string path = tarv::fuzz::scratchPath(".lib");
    if (!tarv::fuzz::writeScratch(path, data, size)) return 0;

    tarv::PartList entries;
    tarv::ReadDiagnostics listing;
    const tarv::ListedLibrary library = tarv::listParts(path, "", entries, &listing);
    // A listing says why it is empty, and only then.
    if (entries.empty() != listing.failed()) __builtin_trap();
    if (entries.empty()) return 0;

    // The first and the last row and a few between them, each loaded as the
    // viewer loads a row: every listed row loads, or says why it does not,
    // and a listed row is never "no such part".
    std::size_t picks[6] = {0, entries.size() - 1};
    std::size_t count = entries.size() > 1 ? 2 : 1;
    for (std::size_t k = 1; k <= 4 && count < entries.size(); ++k) picks[count++] = entries.size() * k / 5;
    tarv::PartList scanned;
    tarv::listParts(path, "", scanned);
    if (scanned.size() != entries.size()) __builtin_trap();
    scanned.dropStarts();
    for (std::size_t i = 0; i < count; ++i) {
        tarv::ReadDiagnostics diag, scanDiag;
        auto part = tarv::loadListedPart(library, entries, picks[i], &diag);
        if (part ? diag.failed() : !diag.failed() || diag.problem == tarv::ReadProblem::NoSuchPart)
            __builtin_trap();
        auto fromTop = tarv::loadListedPart(library, scanned, picks[i], &scanDiag);
        if (!part != !fromTop || diag.problem != scanDiag.problem || diag.skipped != scanDiag.skipped) __builtin_trap();
        if (part && tarv::clipboardBlock(*part, false) != tarv::clipboardBlock(*fromTop, false)) __builtin_trap();
        (void)tarv::describeReadProblem(diag);
        if (part) exercise(*part);
    }
    return 0;
}

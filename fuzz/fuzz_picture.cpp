// Pictures: the bytes are decoded as a picture (BMP, GIF, JPEG or PNG, told
// by their first bytes), reduced, and converted with every colour, black
// included, on all six layers at the cell size the input's length picks,
// then copied; converted once more with no colour on a layer, which must
// give no part and say so.
#include <cstdint>

#include "bitmap/BitmapConversion.h"
#include "model/ClipboardWriter.h"
#include "model/PartBudget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // A smaller cap than the viewer's (one megapixel) keeps each run short:
    // run-length BMPs of a few bytes fill whole pictures, and the decoding
    // work of a progressive JPEG is bounded in proportion.
    tarv::ReadDiagnostics why;
    auto picture = tarv::loadPicture(data, size, uint64_t(1) << 20, &why);
    if (!picture) {
        if (!why.failed()) __builtin_trap();  // every refusal has a reason
        return 0;
    }
    volatile uint32_t sink = tarv::presentColours(*picture);
    (void)sink;
    tarv::BitmapInputSettings settings;
    settings.layerMasks.fill(0x3F);
    settings.sizeIndex = static_cast<int32_t>(size % 8);
    {
        // Within the bounds of one part, as the viewer converts it.
        tarv::PartBudget budget;
        auto part = tarv::convertPicture(*picture, settings, "fuzz");
        if (budget.exceeded()) return 0;
        if (part) sink = static_cast<uint32_t>(tarv::clipboardBlock(*part, size & 1).size());
    }
    tarv::BitmapInputSettings nothing;
    nothing.layerMasks.fill(0);
    tarv::ReadDiagnostics empty;
    if (tarv::convertPicture(*picture, nothing, "fuzz", tarv::kMaxPictureStrokes, &empty) ||
        empty.problem != tarv::ReadProblem::NoLayerAssigned)
        __builtin_trap();
    return 0;
}

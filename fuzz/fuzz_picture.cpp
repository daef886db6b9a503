// Pictures: the bytes are decoded as a picture (BMP, GIF, JPEG or PNG, told
// by their first bytes), reduced, and converted with every colour on all six
// layers at the cell size the input's length picks, then copied.
#include <cstdint>

#include "bitmap/BitmapConversion.h"
#include "model/ClipboardWriter.h"
#include "model/PartBudget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // A smaller cap than the viewer's (one megapixel) keeps each run short:
    // run-length BMPs of a few bytes fill whole pictures.
    auto picture = tarv::loadPicture(data, size, uint64_t(1) << 20);
    if (!picture) return 0;
    volatile uint32_t sink = tarv::presentColours(*picture);
    (void)sink;
    tarv::BitmapInputSettings settings;
    settings.layerMasks.fill(0x3F);
    settings.sizeIndex = static_cast<int32_t>(size % 8);
    // Within the bounds of one part, as the viewer converts it.
    tarv::PartBudget budget;
    auto part = tarv::convertPicture(*picture, settings, "fuzz");
    if (budget.exceeded()) return 0;
    if (part) sink = static_cast<uint32_t>(tarv::clipboardBlock(*part, size & 1).size());
    return 0;
}

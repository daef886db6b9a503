#include "app/BitmapSettingsController.h"

#include <string>

namespace tarv {

BitmapSettingsController::BitmapSettingsController(BitmapInputSettings& settings,
                                                   const BitmapPicture& picture)
    : settings_(settings), width_(picture.width), height_(picture.height) {
    const uint32_t present = presentColours(picture);
    for (int r = 0; r < kBitmapColourCount; ++r) {
        window_.rowEnabled[r] = (present >> r) & 1;
        // An absent colour's ticks stay visible (greyed) and stay stored,
        // so a black-and-white picture does not wipe the colours' choices.
        for (int k = 0; k < kBitmapLayerCount; ++k) window_.checked[r][k] = (settings_.layerMasks[r] >> k) & 1;
    }
    window_.fillEntries.assign(FillWidthTexts, FillWidthTexts + kFillWidthCount);
    window_.fillSelection =
        settings_.fillIndex >= 0 && settings_.fillIndex < kFillWidthCount ? settings_.fillIndex : -1;
    refreshSizeList();
    // The size index is a reduction (cells of index + 1 pixels), kept like
    // the fill line; a list that stops before it (the result would be under
    // 1 mm) starts at full size.
    if (settings_.sizeIndex > 0 && settings_.sizeIndex < static_cast<int>(window_.sizeEntries.size()))
        window_.sizeSelection = settings_.sizeIndex;
    updateNothingAssigned();
}

void BitmapSettingsController::refreshSizeList() {
    // Without a fill selection the list's text is empty and reads as 0.
    std::string fill = window_.fillSelection >= 0 ? window_.fillEntries[window_.fillSelection] : "";
    window_.sizeEntries = sizeListTexts(fill, width_, height_);
    // Shown with the unit and the reduction: entry n takes cells of n + 1
    // pixels, so the picture is made at 1/(n + 1) of its full size.
    for (std::size_t n = 0; n < window_.sizeEntries.size(); ++n) {
        std::string& entry = window_.sizeEntries[n];
        const std::size_t x = entry.find(" X ");
        if (x != std::string::npos) entry.replace(x, 3, " × ");
        entry += " mm  1/" + std::to_string(n + 1);
    }
    window_.sizeSelection = 0;
}

void BitmapSettingsController::updateNothingAssigned() {
    bool any = false;
    for (int r = 0; r < kBitmapColourCount; ++r)
        for (int k = 0; k < kBitmapLayerCount; ++k) any = any || (window_.rowEnabled[r] && window_.checked[r][k]);
    window_.nothingAssigned = !any;
}

void BitmapSettingsController::layerToggled(int row, int layer, bool on) {
    if (window_.closed || row < 0 || row >= kBitmapColourCount || layer < 1 || layer > kBitmapLayerCount)
        return;
    if (!window_.rowEnabled[row]) return;
    window_.checked[row][layer - 1] = on;
    updateNothingAssigned();
}

void BitmapSettingsController::fillSelected(int index) {
    if (window_.closed || index < 0 || index >= static_cast<int>(window_.fillEntries.size())) return;
    window_.fillSelection = index;
    refreshSizeList();
}

void BitmapSettingsController::sizeSelected(int index) {
    if (window_.closed || index < 0 || index >= static_cast<int>(window_.sizeEntries.size())) return;
    window_.sizeSelection = index;
}

void BitmapSettingsController::confirm() {
    if (window_.closed) return;
    for (int r = 0; r < kBitmapColourCount; ++r) {
        int32_t mask = 0;
        for (int k = 0; k < kBitmapLayerCount; ++k)
            if (window_.checked[r][k]) mask |= 1 << k;
        settings_.layerMasks[r] = mask;
    }
    settings_.fillIndex = window_.fillSelection >= 0 ? window_.fillSelection : 1;
    settings_.sizeIndex = window_.sizeSelection >= 0 ? window_.sizeSelection : 0;
    window_.closed = true;
    window_.confirmed = true;
}

void BitmapSettingsController::cancel() {
    if (window_.closed) return;
    window_.closed = true;
}

}  // namespace tarv

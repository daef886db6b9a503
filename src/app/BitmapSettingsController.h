#pragma once
// The behaviour of the picture settings dialog "ビットマップ入力設定", free
// of any toolkit. It edits only the process-wide BitmapInputSettings: a row
// of six layer check boxes per colour (rows of colours the picture lacks
// are disabled), the fill line list and the size list. A view shows
// window() and reports the user's actions; the dialog can only be left
// with "決定" (confirm).
#include <array>
#include <string>
#include <vector>

#include "bitmap/BitmapPicture.h"
#include "bitmap/BitmapSettings.h"

namespace tarv {

// What the dialog shows, as the controller last decided.
struct BitmapSettingsWindow {
    std::array<bool, kBitmapColourCount> rowEnabled{};
    // checked[r][k - 1]: colour row r goes to input layer k.
    std::array<std::array<bool, kBitmapLayerCount>, kBitmapColourCount> checked{};
    std::vector<std::string> fillEntries;  // "0.05" ... "0.2"
    int fillSelection = -1;                // -1: none
    std::vector<std::string> sizeEntries;  // "%.1f X %.1f", entry n for size index n
    int sizeSelection = -1;
    bool closed = false;                   // "決定" was pressed
};

class BitmapSettingsController {
public:
    // Opens the dialog over the picture with the settings as they stand:
    // present colours get their rows checked from their layer masks, the
    // fill list selects the fill index, the size list starts at its first entry.
    BitmapSettingsController(BitmapInputSettings& settings, const BitmapPicture& picture);

    const BitmapSettingsWindow& window() const { return window_; }

    // ---- the user's actions ----
    // A layer check box (row 0..6, layer 1..6); disabled rows ignore it.
    void layerToggled(int row, int layer, bool on);
    // A fill line chosen: the size list is made again, back at its first entry.
    void fillSelected(int index);
    void sizeSelected(int index);
    // "決定": every row's boxes become its layer mask (absent colours get 0),
    // the fill index (1 without a selection) and the size index (0 without one).
    void confirm();

private:
    void refreshSizeList();

    BitmapInputSettings& settings_;
    int32_t width_, height_;
    BitmapSettingsWindow window_;
};

}  // namespace tarv

#pragma once
// The behaviour of the picture settings dialog "ビットマップ入力設定", free
// of any toolkit. It edits only the process-wide BitmapInputSettings: a row
// of six layer check boxes per colour (the seven pure colours and black;
// rows of colours the picture lacks are disabled but keep their ticks for
// the next picture that holds them), the fill line list and the size list.
// A view shows window() and reports the user's actions; "決定" (confirm)
// stores the choice, and leaving the dialog otherwise (Escape, the close
// button) keeps the settings it opened with.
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
    // Entry n for size index n: "13.4 × 10.1 mm  1/1", the size the part
    // will have and the reduction, 1/(n + 1).
    std::vector<std::string> sizeEntries;
    int sizeSelection = -1;
    // No colour the picture holds is ticked on any layer: the part will be
    // empty, and the dialog says so in a line of its own.
    bool nothingAssigned = false;
    bool closed = false;     // the dialog is done
    bool confirmed = false;  // ... through "決定"; otherwise nothing was stored
};

class BitmapSettingsController {
public:
    // Opens the dialog over the picture with the settings as they stand:
    // every row is checked from its layer mask (rows of absent colours
    // disabled), the fill list selects the fill index, and the size list
    // selects the size index when it offers that entry, else its first.
    BitmapSettingsController(BitmapInputSettings& settings, const BitmapPicture& picture);

    const BitmapSettingsWindow& window() const { return window_; }

    // ---- the user's actions ----
    // A layer check box (row 0..7, layer 1..6); disabled rows ignore it.
    void layerToggled(int row, int layer, bool on);
    // A fill line chosen: the size list is made again, back at its first entry.
    void fillSelected(int index);
    void sizeSelected(int index);
    // "決定": every row's boxes become its layer mask (a disabled row keeps
    // the mask it came with), the fill index (1 without a selection) and the
    // size index (0 without one).
    void confirm();
    // Escape or the window's close button: the dialog closes and the
    // settings stay as they were when it opened.
    void cancel();

private:
    void refreshSizeList();
    void updateNothingAssigned();

    BitmapInputSettings& settings_;
    int32_t width_, height_;
    BitmapSettingsWindow window_;
};

}  // namespace tarv

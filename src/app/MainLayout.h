#pragma once
// The main window's layout, for every toolkit view: each control's place in
// dialog units at the defined size, and how it follows a larger window. A
// view maps dialog units to its pixels (its dialog font, at the window's
// DPI) and places its controls with placeMainControl.
#include <cstddef>

namespace tarv {

enum class MainControl {
    FileLabel,
    Library,
    Browse,
    Mirror,
    Copy,
    Settings,
    Exit,
    Filter,
    FilterCount,
    Parts,
    Preview,
    Status,
};

// How a control follows a larger window: the list takes a third of the
// extra width (and the library field above it widens with it), the preview
// the rest; both take the extra height; the status line moves down and
// takes the whole extra width.
enum class Grow { Stay, MoveRight, Widen, Preview, Status };

struct MainPlace {
    MainControl control;
    int x, y, w, h;  // dialog units
    Grow grow;
    bool tall;  // takes the extra height
};

// The defined dialog, with the filter box and its count over the top of the
// list's place and the status line below everything.
constexpr MainPlace kMainLayout[] = {
    {MainControl::FileLabel, 5, 7, 19, 9, Grow::Stay, false},
    {MainControl::Library, 24, 4, 160, 14, Grow::Widen, false},
    {MainControl::Browse, 188, 4, 16, 14, Grow::MoveRight, false},
    {MainControl::Mirror, 212, 5, 52, 12, Grow::MoveRight, false},
    {MainControl::Copy, 272, 4, 36, 14, Grow::MoveRight, false},
    {MainControl::Settings, 320, 4, 36, 14, Grow::MoveRight, false},
    {MainControl::Exit, 368, 4, 36, 14, Grow::MoveRight, false},
    {MainControl::Filter, 2, 24, 134, 13, Grow::Widen, false},
    {MainControl::FilterCount, 138, 24, 60, 13, Grow::MoveRight, false},
    {MainControl::Parts, 2, 39, 196, 197, Grow::Widen, true},
    {MainControl::Preview, 200, 24, 212, 212, Grow::Preview, true},
    {MainControl::Status, 3, 239, 409, 10, Grow::Status, false},
};
constexpr std::size_t kMainControlCount = sizeof kMainLayout / sizeof kMainLayout[0];

// The inside of the window at the defined layout, in dialog units: the
// controls end at 412 x 249; the same margin on the right and at the
// bottom as on the left.
constexpr int kMainClientWidth = 414, kMainClientHeight = 251;

// The library field's drop-down list, in dialog units below its top, where
// a toolkit sizes the list with the field (Win32).
constexpr int kLibraryDropHeight = 120;

struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
};

// Where a control goes: at (its place mapped to pixels), moved and grown
// by the window's extra width dw and height dh in pixels (negative counts
// as none: the defined size is the smallest).
PixelRect placeMainControl(const MainPlace& place, PixelRect mapped, int dw, int dh);

}  // namespace tarv

/*
 * Turns a control's defined place, already mapped to pixels, into its place in a larger window by
 * moving and growing it by its share of the extra pixels.
 */
#include "app/MainLayout.h"

namespace tarv {

PixelRect placeMainControl(const MainPlace& place, PixelRect mapped, int dw, int dh) {
    if (dw < 0) dw = 0;
    if (dh < 0) dh = 0;
    // Example: 300 extra pixels give the list 100 more, and the preview moves 100 right and widens
    // by 200.
    const int lw = dw / 3;
    int dx = 0, grow = 0;
    switch (place.grow) {
    case Grow::Stay: break;
    case Grow::MoveRight: dx = lw; break;
    case Grow::Widen: grow = lw; break;
    case Grow::Preview: dx = lw, grow = dw - lw; break;
    case Grow::Status: grow = dw; break;
    }
    const int dy = place.grow == Grow::Status ? dh : 0;
    return PixelRect{mapped.x + dx, mapped.y + dy, mapped.w + grow, mapped.h + (place.tall ? dh : 0)};
}

}  // namespace tarv

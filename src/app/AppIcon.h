#pragma once
#include <QIcon>

namespace tarv {

// The viewer's window icon: a footprint of eight copper pads inside a silk
// outline on a board-green square, drawn at the usual icon sizes.
QIcon appIcon();

}  // namespace tarv

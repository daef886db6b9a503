#pragma once
#include <string>

#include "model/Shape.h"

namespace tarv {

// Draws the part exactly as the viewer's preview does on a w x h surface
// (the defined picture; with fit, filling the surface as the preview's Fit
// does) and saves it as PNG at path. The drawing needs Qt, which lives in the
// module tarvrender.so beside the program and is loaded only here, so the
// other commands start without it. False with a message in error.
bool renderPartPng(const GroupShape& part, int w, int h, const std::string& path,
                   std::string& error, bool fit = false);

}  // namespace tarv

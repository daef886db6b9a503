#pragma once
#include <string>

#include "model/Shape.h"

namespace tarv {

// Draws the part exactly as the viewer's preview does on a w x h surface
// (the defined picture; with fit, filling the surface as the preview's Fit
// does) and gives it as PNG bytes in png. The drawing needs Qt, which lives
// in the module tarvrender.so beside the program and is loaded only here, so
// the other commands start without it. False with a message in error.
bool renderPartPng(const GroupShape& part, int w, int h, std::string& png, std::string& error, bool fit = false);

// False where the build has no drawing for render (Windows): the command
// then stops before it writes anything and the usage leaves it out.
bool renderAvailable();
// Why, for the one line render then prints.
extern const char kRenderUnavailable[];

}  // namespace tarv

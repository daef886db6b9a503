#pragma once
// The picture settings remembered per picture file in the viewer's settings
// file (section [Pictures]): a logo's "black on silkscreen" must not paint
// the next picture's black background. A picture never confirmed starts
// from the defaults.
#include <string>

#include "bitmap/BitmapSettings.h"

namespace tarv {

// Sets the layer masks, fill and size of settings to those last confirmed
// for picturePath, or to the defaults; currentPicture is left alone.
void recallPictureSettings(const std::string& settingsPath, const std::string& picturePath,
                           BitmapInputSettings& settings);

// Remembers the layer masks, fill and size of settings for picturePath.
void rememberPictureSettings(const std::string& settingsPath, const std::string& picturePath,
                             const BitmapInputSettings& settings);

}  // namespace tarv

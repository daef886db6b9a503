#pragma once
// The picture settings dialog 102 ("ビットマップ入力設定") on Win32: it
// shows what the BitmapSettingsController decided and reports the user's
// clicks to it. Modal, with no close box; only "決定" leaves it.
#include <windows.h>

#include "app/BitmapSettingsController.h"

namespace tarv::win32 {

// Runs the dialog modally over owner until "決定" was pressed.
void runBitmapSettingsWindow(BitmapSettingsController& controller, HINSTANCE instance, HWND owner);

}  // namespace tarv::win32

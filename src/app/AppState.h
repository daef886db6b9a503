#pragma once
// The viewer's application state: the current library and part and the
// paths found at start-up. Plain data, owned by the controller; no window
// handles and nothing of a toolkit.
#include <cstdint>
#include <memory>
#include <string>

#include "model/Shape.h"
#include "readers/LibraryKind.h"

namespace tarv {

struct AppState {
    int32_t topmostKeyIndex = 4;  // F5, index into TopmostKeyTable
    std::string hostConfigPath;   // the tarv.ini in use
    std::string hostFolder;       // its folder, ending with '/'; bare library names resolve here
    std::string browseFolder;     // first folder of the library file dialog, without a trailing '/'
    std::string libraryPath;      // the library whose parts are listed
    int32_t libraryKind = NativeLibrary;
    std::unique_ptr<GroupShape> currentPart;  // the part shown and copied
    std::string selectedLibraryName;          // the online library last chosen
    bool helpOpen = false;                    // the usage box is open
};

}  // namespace tarv

#pragma once
// The viewer's process-wide state: the current library and part, the paths
// found at start-up and the handles of the main window. Plain data; the
// window handles are opaque to everything but the user interface.
#include <cstdint>
#include <memory>
#include <string>

#include "model/Shape.h"

namespace tarv {

enum LibraryKind : int32_t {
    NoLibrary = 0,
    NativeLibrary = 1,
    EagleLibrary = 2,
    KicadLegacyLibrary = 3,
    KicadSexprLibrary = 4,
    OnlineLibrary = 5,
    PictureFile = 6,
    // Beyond the host editor's own kinds: a KiCad library as a zip archive
    // on disk ("PK" 3 4 at its start) and a KiCad ".pretty" folder.
    KicadZipLibrary = 7,
    KicadPrettyFolder = 8,
};

struct AppState {
    void* instance = nullptr;
    void* mainDialog = nullptr;
    uint32_t clipboardFormat = 0;
    int32_t topmostKeyIndex = 4;  // F5
    std::string hostConfigPath;
    std::string hostFolder;    // ends with '/'
    std::string browseFolder;  // without a trailing '/'
    std::string libraryPath;
    int32_t libraryKind = NativeLibrary;
    std::unique_ptr<GroupShape> currentPart;
    std::string selectedLibraryName;
    int32_t helpOpen = 0;
    void* browseButtonProc = nullptr;
    uint32_t seedState = 0;
};

AppState& appState();

// Milliseconds of a monotonic clock, as GetTickCount gives them.
uint32_t tickCount();

// Reverses the bits of the seed state, mixes in the tick count and returns
// the new state.
uint32_t nextRandomSeed();
// The same with a given tick count (for tests).
uint32_t nextRandomSeed(uint32_t ticks);

}  // namespace tarv

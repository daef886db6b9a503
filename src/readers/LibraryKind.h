#pragma once
// The kinds of library the viewer reads; the values are those the host
// editor's tools know them by.
#include <cstdint>

namespace tarv {

enum LibraryKind : int32_t {
    NoLibrary = 0,
    NativeLibrary = 1,
    EagleLibrary = 2,
    KicadLegacyLibrary = 3,
    KicadSexprLibrary = 4,
    OnlineLibrary = 5,
    PictureFile = 6,
    KicadFootprintLibrary = 7,  // KiCad 6 to 9: "(footprint" files, boards from 20210000
    // A KiCad library as a zip archive on disk ("PK" 3 4 at its start) and
    // a KiCad ".pretty" folder.
    KicadZipLibrary = 8,
    KicadPrettyFolder = 9,
};

}  // namespace tarv

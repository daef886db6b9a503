#pragma once
// Recognising a library file by its first lines, listing its parts and
// handing one listed entry to the reader of its kind.
#include <memory>
#include <string>
#include <vector>

#include "app/AppState.h"
#include "base/LineReader.h"
#include "model/Shape.h"

namespace tarv {

// The last four characters, ignoring case, are .bmp, .gif, .jpg or .ico.
bool isPictureFile(const std::string& path);

// Sniffs at most 1000 lines of at most 127 characters.
LibraryKind detectLibraryKind(LineReader& stream, const std::string& path);

// The kind's name as the command line prints it ("NativeLibrary", ...).
const char* libraryKindName(int kind);

// The entries a library of the given kind lists, in file order. The stream
// is read from its current position in pieces of at most 255 characters.
std::vector<std::string> listPartsOfKind(LibraryKind kind, LineReader& stream,
                                         const std::string& path);

// The order of the sorted part list: case-insensitive on the bytes, ties by
// the raw bytes.
bool partListLess(const std::string& a, const std::string& b);
void sortPartList(std::vector<std::string>& entries);

// A text with '/' or '\' is a path; any other text is a file in hostFolder.
std::string resolveLibraryPath(const std::string& text, const std::string& hostFolder);

// Resolves the library text against the application state's host folder,
// stores libraryPath and libraryKind there and returns the entries in list
// order. A file that does not open lists nothing (kind NoLibrary).
std::vector<std::string> listParts(const std::string& libraryText);

// Opens path and calls the reader of kind with the entry text.
std::unique_ptr<GroupShape> loadPart(int kind, const std::string& path, const std::string& entry);

// Loads the entry of the listed library into appState().currentPart.
void loadSelectedPart(const std::string& entry);

}  // namespace tarv

#pragma once
// A KiCad ".pretty" folder as a library: its ".kicad_mod" files are its
// parts, listed by file name without the extension and loaded as that file.
#include <memory>
#include <string>
#include <string_view>

#include "base/LineReader.h"
#include "model/ReadDiagnostics.h"
#include "model/Shape.h"

namespace tarv {

class PartList;

// Reads the one footprint of a ".kicad_mod" file open at its start, of
// KiCad 5 ("(module") or KiCad 6 to 9 ("(footprint"): the footprint named
// in the file, or for a KiCad 5 file that names none, fileName. diag (may
// be null) says why there is none.
std::unique_ptr<GroupShape> readFootprintFile(LineReader& file, const std::string& fileName,
                                              ReadDiagnostics* diag = nullptr);

// The part a footprint file stands for: fileName without ".kicad_mod"
// (case-sensitive). False, and no part, when the name has another ending,
// when the part name would be empty (a file named ".kicad_mod"), or when
// the name holds a control character (LF, CR, TAB ...), which would break
// a list line and cannot be looked up again.
bool footprintPartName(std::string_view fileName, std::string_view& part);

// True when path names a folder whose name (a trailing '/' aside) ends in ".pretty".
bool isPrettyFolder(const std::string& path);

// Adds the part names of the folder's regular ".kicad_mod" files (see
// footprintPartName), in no particular order. diag (may be null) says why a
// folder cannot be read.
void listPrettyFolder(const std::string& folder, PartList& out, ReadDiagnostics* diag = nullptr);

// Reads folder/entry.kicad_mod with the KiCad s-expression reader, taking
// the module named in the file (the file name when it names none). An entry
// holding '/' or "\0" is not a file of the folder and gives none. diag (may
// be null) says why there is none.
std::unique_ptr<GroupShape> loadPrettyFolderPart(const std::string& folder, const std::string& entry,
                                                 ReadDiagnostics* diag = nullptr);

}  // namespace tarv

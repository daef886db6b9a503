/*
 * Serves a folder of ".kicad_mod" files as a library, one part per file. listPrettyFolder turns
 * folder entries into part names through footprintPartName, and loadPrettyFolderPart turns a part
 * name back into a file path that it hands to readFootprintFile. readFootprintFile checks the
 * file's format first, then reads it with the KiCad 6-9 reader or with the older s-expression
 * module reader. Each pass reads from the start of the file, so the reader is rewound between
 * passes.
 */
#include "readers/kicad_sexpr/PrettyFolder.h"

#include <string_view>

#include "base/FileSystem.h"
#include "base/LineReader.h"
#include "readers/Library.h"
#include "readers/kicad6/Kicad6Reader.h"
#include "readers/kicad_sexpr/SexprInternal.h"
#include "readers/kicad_sexpr/SexprReader.h"

namespace tarv {

namespace {

constexpr std::string_view kSuffix = ".kicad_mod";

bool endsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string withSlash(const std::string& folder) {
    return !folder.empty() && folder.back() == '/' ? folder : folder + "/";
}

bool isRegularFile(const std::string& path) { return pathInfo(path).file; }

}  // namespace

std::unique_ptr<GroupShape> readFootprintFile(LineReader& file, const std::string& fileName,
                                              ReadDiagnostics* diag) {
    // Detection consumes lines, so the rewind that follows puts the next reader back at the start.
    LibraryKind kind = detectLibraryKind(file, std::string());
    file.rewind();
    if (kind == KicadFootprintLibrary) {
        PartList names;
        ReadDiagnostics listing;
        listKicad6Footprints(file, names, &listing);
        file.rewind();
        // Only the first footprint listed is loaded; a footprint file holds one.
        if (!names.empty()) return loadKicad6Footprint(file, std::string(names[0]), 0, diag);
        // A failed listing passes on its own reason; a listing that found nothing reports
        // NoSuchPart.
        if (diag) diag->fail(listing.failed() ? listing.problem : ReadProblem::NoSuchPart,
                             listing.detail, listing.line);
        return nullptr;
    }
    std::string name = fileName;
    // When the file names no module, firstModuleName leaves name untouched, so the file name
    // stands in as the part name.
    firstModuleName(file, name);
    file.rewind();
    ReadDiagnostics read;
    // The read reports into a local record, so the empty or not-a-library case can be reported
    // ahead of it when diag is merged.
    std::unique_ptr<GroupShape> part = readSexprModule(file, name, 0, &read);
    if (!diag) return part;
    if (!part && read.problem == ReadProblem::NoSuchPart && kind == NoLibrary) {
        // Not a footprint file at all: say so rather than "no such part".
        std::string_view first;
        file.rewind();
        // The reason is NotALibrary when nextBlock yields something, else EmptyFile; the read's
        // own findings are merged after it.
        diag->fail(file.nextBlock(first, 1) ? ReadProblem::NotALibrary : ReadProblem::EmptyFile);
    }
    diag->merge(read);
    return part;
}

bool footprintPartName(std::string_view fileName, std::string_view& part) {
    // A name the length of the suffix or shorter gives no part, e.g. ".kicad_mod" alone;
    // "R_0603.kicad_mod" gives "R_0603".
    if (fileName.size() <= kSuffix.size() || !endsWith(fileName, kSuffix)) return false;
    // Bytes below 0x20 and DEL are rejected.
    for (char c : fileName)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    part = fileName.substr(0, fileName.size() - kSuffix.size());
    return true;
}

bool isPrettyFolder(const std::string& path) {
    std::string_view p = path;
    while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
    // Trailing slashes are trimmed, but a lone "/" is kept: "lib.pretty//" is checked as
    // "lib.pretty".
    if (!endsWith(p, ".pretty")) return false;
    return pathInfo(path).folder;
}

void listPrettyFolder(const std::string& folder, PartList& out, ReadDiagnostics* diag) {
    std::vector<std::string> names;
    std::string why;
    if (!folderEntries(folder, names, &why)) {
        if (diag) diag->fail(ReadProblem::CannotOpen, why);
        return;
    }
    std::string base = withSlash(folder);
    for (const std::string& name : names) {
        std::string_view part;
        if (!footprintPartName(name, part)) continue;
        // Folders and other entries named like footprints are passed over.
        if (!isRegularFile(base + name)) continue;
        out.add(part);
    }
}

std::unique_ptr<GroupShape> loadPrettyFolderPart(const std::string& folder, const std::string& entry,
                                                 ReadDiagnostics* diag) {
    // A '/' could reach outside the folder and a NUL would cut the path, so either one means no
    // such part.
    if (entry.find('/') != std::string::npos || entry.find('\0') != std::string::npos) {
        if (diag) diag->fail(ReadProblem::NoSuchPart);
        return nullptr;
    }
    std::string fileName = entry + std::string(kSuffix);
    LineReader file;
    const std::string path = withSlash(folder) + fileName;
    if (!file.open(path, LineReader::Mode::Text)) {
        // A file listed but gone since is no longer a part of the folder.
        if (diag) diag->fail(ReadProblem::NoSuchPart, openFailure(path));
        return nullptr;
    }
    return readFootprintFile(file, fileName, diag);
}

}  // namespace tarv

#include "readers/kicad_sexpr/PrettyFolder.h"

#include <dirent.h>
#include <sys/stat.h>

#include <string_view>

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

bool isRegularFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::unique_ptr<GroupShape> readFootprintFile(LineReader& file, const std::string& fileName) {
    LibraryKind kind = detectLibraryKind(file, std::string());
    file.rewind();
    if (kind == KicadFootprintLibrary) {
        std::string name;
        bool found = false;
        listKicad6Footprints(file, [&](std::string_view n) {
            if (!found) name.assign(n);
            found = true;
        });
        file.rewind();
        return found ? loadKicad6Footprint(file, name) : nullptr;
    }
    std::string name = fileName;
    firstModuleName(file, name);
    file.rewind();
    return readSexprModule(file, name);
}

bool footprintPartName(std::string_view fileName, std::string_view& part) {
    if (fileName.size() <= kSuffix.size() || !endsWith(fileName, kSuffix)) return false;
    for (char c : fileName)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    part = fileName.substr(0, fileName.size() - kSuffix.size());
    return true;
}

bool isPrettyFolder(const std::string& path) {
    std::string_view p = path;
    while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
    if (!endsWith(p, ".pretty")) return false;
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void listPrettyFolder(const std::string& folder, PartList& out) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    std::string base = withSlash(folder);
    while (const dirent* e = ::readdir(dir)) {
        std::string_view part;
        if (!footprintPartName(e->d_name, part)) continue;
        if (!isRegularFile(base + e->d_name)) continue;
        out.add(part);
    }
    ::closedir(dir);
}

std::unique_ptr<GroupShape> loadPrettyFolderPart(const std::string& folder, const std::string& entry) {
    if (entry.find('/') != std::string::npos || entry.find('\0') != std::string::npos) return nullptr;
    std::string fileName = entry + std::string(kSuffix);
    LineReader file;
    if (!file.open(withSlash(folder) + fileName, LineReader::Mode::Text)) return nullptr;
    return readFootprintFile(file, fileName);
}

}  // namespace tarv

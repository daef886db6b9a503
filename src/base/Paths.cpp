/*
 * Derives folders and file names from the program's path using the platform's separator bytes. It
 * locates data and modules by probing for a known file with fileOpens. dataFolder computes its
 * answer once per process, while moduleFolder probes again on every call.
 */
#include "base/Paths.h"

#include "base/LineReader.h"

#include <unistd.h>

namespace tarv {

std::string folderOf(const std::string& path) {
    std::size_t slash = findLastOf(path, kFolderSeparators);
    if (slash == std::string::npos) return std::string();
    // The separator is kept, so "/opt/x/y.dat" gives "/opt/x/".
    return path.substr(0, slash + 1);
}

std::string withoutTrailingSeparator(const std::string& folder) {
    // Only one trailing separator is removed: "a/b/" gives "a/b", and "a//" gives "a/".
    if (!folder.empty() && findLastOf(folder, kFolderSeparators) == folder.size() - 1)
        return folder.substr(0, folder.size() - 1);
    return folder;
}

std::string programFolder() { return folderOf(programPath()); }

std::string dataFolderFor(const std::string& programFolder) {
    if (fileOpens(programFolder + "tarvfont.dat")) return programFolder;
    const std::string shared = programFolder + "../share/tarvlibview/";
    if (fileOpens(shared + "tarvfont.dat")) return shared;
    return programFolder;
}

std::string dataFolder() {
    // Asked for every text drawn (the font's path): the files beside the
    // program are looked at once.
    static const std::string folder = dataFolderFor(programFolder());
    return folder;
}

std::string moduleFolder() {
    const std::string beside = programFolder();
    if (fileOpens(beside + "tarvrender.so")) return beside;
    const std::string installed = beside + "../lib/tarvlibview/";
    return fileOpens(installed + "tarvrender.so") ? installed : beside;
}

std::string fileNameOf(const std::string& path) {
    // Both '/' and '\' count here on every platform, unlike folderOf, so on Linux "a\b" gives "b".
    std::size_t slash = findLastOf(path, "/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool fileOpens(const std::string& path) {
    int fd = openRegularFile(path);  // a directory, a pipe or a device is not a file
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

}  // namespace tarv

// A file's modification time on Linux, from stat.
#include "online/FileTime.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace tarv {

bool fileTimeOf(const std::string& path, uint64_t& time) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    time = fileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    return true;
}

bool makeFileTimeOld(const std::string& path) {
    const timespec epoch[2] = {{0, 0}, {0, 0}};
    return ::utimensat(AT_FDCWD, path.c_str(), epoch, 0) == 0;
}

}  // namespace tarv

// Opening a library file on Linux.
#include "base/LineReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarv {

int openRegularFile(const std::string& path) {
    // Non-blocking, so that a named pipe without a writer does not hold the
    // open; anything but a regular file (pipe, device, directory) is refused.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

}  // namespace tarv

/*
 * Derives the lock's file name and folder from environment strings and takes an exclusive flock on
 * that file. lockInstanceFile opens the folder once and creates the file relative to that
 * descriptor, so the ownership and mode checks apply to the directory actually used. The lock
 * lasts as long as the returned descriptor stays open.
 */
#include "platform/InstanceLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarv::platform {

std::string instanceLockName(const char* display) {
    std::string key = display ? display : "";
    const std::size_t colon = key.rfind(':');
    // The dot is searched from the last colon on, so "localhost:10.0" loses ".0", while the dot in
    // "host.example:0" stays; ':' then becomes '_', giving "TarvListViewMutex-localhost_10".
    const std::size_t dot = key.find('.', colon == std::string::npos ? 0 : colon);
    if (colon != std::string::npos && dot != std::string::npos)
        key.erase(dot);
    // A socket path must fit in 108 bytes beside the folder.
    if (key.size() > 64)
        key.erase(64);
    for (char& c : key) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.';
        if (!plain)
            c = '_';
    }
    return key.empty() ? kInstanceLockName : std::string(kInstanceLockName) + "-" + key;
}

std::string instanceLockFolder(const char* xdgRuntimeDir, uid_t uid) {
    if (xdgRuntimeDir && xdgRuntimeDir[0] == '/')
        return xdgRuntimeDir;
    return "/tmp/tarvlibview-" + std::to_string(static_cast<unsigned long>(uid));
}

LockResult lockInstanceFile(const std::string& folder, const std::string& name, bool createPrivateFolder, uid_t uid,
                            int* fd) {
    *fd = -1;
    // An existing folder (EEXIST) is not an error here; the checks below decide whether it may be
    // used.
    if (createPrivateFolder && mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return LockResult::Unavailable;
    // O_NOFOLLOW: a symlink planted at the folder's path is refused, not followed.
    int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0)
        return LockResult::Unavailable;
    if (createPrivateFolder) {
        struct stat st {};
        // Masking with 07777 keeps the setuid, setgid and sticky bits too, so any bit beyond 0700
        // refuses the folder.
        if (fstat(dir, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid || (st.st_mode & 07777) != 0700) {
            close(dir);
            return LockResult::Unavailable;
        }
    }
    // Created relative to the folder descriptor already checked; O_NOFOLLOW refuses a symlink
    // planted at the file name.
    int f = openat(dir, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    close(dir);
    if (f < 0)
        return LockResult::Unavailable;
    if (flock(f, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        close(f);
        // EWOULDBLOCK means another open of the file holds the lock, even one in this process; any
        // other flock error counts as Unavailable.
        return err == EWOULDBLOCK ? LockResult::HeldElsewhere : LockResult::Unavailable;
    }
    *fd = f;
    return LockResult::Acquired;
}

}  // namespace tarv::platform

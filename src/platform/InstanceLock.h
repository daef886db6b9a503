#pragma once
// The single-instance lock as a plain file lock, kept apart from Qt so its
// folder rule can be checked on its own.
#include <string>
#include <sys/types.h>

namespace tarv::platform {

constexpr const char* kInstanceLockName = "TarvListViewMutex";

// The lock's file name for one display: one viewer per user and display,
// so a start on another X display opens its own window there. The display's
// screen number is dropped (":0.1" is the display ":0") and characters that
// do not belong in a file name become '_'. Without a display, the plain name.
std::string instanceLockName(const char* display);

// Where the lock file lives: $XDG_RUNTIME_DIR when it is set to an absolute
// path, else the per-user folder /tmp/tarvlibview-<uid>.
std::string instanceLockFolder(const char* xdgRuntimeDir, uid_t uid);

enum class LockResult {
    Acquired,      // the lock is ours; fd holds it
    HeldElsewhere, // another open of the file holds it
    Unavailable    // no usable folder or file (nothing can be locked)
};

// Opens (creating when needed) the folder and the lock file name in it and takes
// an exclusive non-blocking flock. When createPrivateFolder is set the
// folder is made with mode 0700 if missing, and an existing one is only
// used when it is a real directory (not a symlink) owned by uid with mode
// 0700, so another user cannot plant or share it. On Acquired, *fd is the
// open descriptor that keeps the lock.
LockResult lockInstanceFile(const std::string& folder, const std::string& name, bool createPrivateFolder, uid_t uid,
                            int* fd);

}  // namespace tarv::platform

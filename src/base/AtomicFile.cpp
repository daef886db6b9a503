/*
 * Realises AtomicFile: the constructor opens a temporary file beside path_, write marks failed_ on
 * any short write, close flushes and closes once and remembers the outcome, and commit renames
 * over path_ only after a clean close. temp_ is emptied once the temporary file is gone or
 * renamed, so the destructor deletes a leftover only when no commit took place.
 */
#include "base/AtomicFile.h"

#include <unistd.h>

#include "base/FileSystem.h"
#include "base/Paths.h"

namespace tarv {

AtomicFile::AtomicFile(std::string path) : path_(std::move(path)) {
    // The folder keeps its trailing separator ("a/b.ini" gives folder "a/" and stem "b.ini"); a
    // path without one gives an empty folder.
    const std::size_t slash = findLastOf(path_, kFolderSeparators);
    const std::string folder = slash == std::string::npos ? std::string() : path_.substr(0, slash + 1);
    const std::string stem = slash == std::string::npos ? path_ : path_.substr(slash + 1);
    const int fd = createTempFile(folder, stem, temp_);
    if (fd < 0) {
        // An empty temp_ tells close, commit and the destructor that there is no temporary file.
        temp_.clear();
        return;
    }
    file_ = fdopen(fd, "wb");
    if (!file_) {
        ::close(fd);
        removeFile(temp_);
        temp_.clear();
    }
}

AtomicFile::~AtomicFile() {
    close();
    if (!temp_.empty()) removeFile(temp_);
}

bool AtomicFile::write(const void* bytes, std::size_t count) {
    if (!file_) return false;
    // failed_ never resets: after one failed write, every later write returns false. A zero count
    // writes nothing.
    if (count != 0 && std::fwrite(bytes, 1, count, file_) != count) failed_ = true;
    return !failed_;
}

bool AtomicFile::close() {
    // After a failed constructor or a commit, temp_ is empty, so a repeated call reports false.
    if (closed_) return !failed_ && !temp_.empty();
    closed_ = true;
    if (!file_) return false;
    // The flush comes first so that a deferred write error, such as a full disk, is counted before
    // the close.
    if (std::fflush(file_) != 0 || std::ferror(file_)) failed_ = true;
    if (std::fclose(file_) != 0) failed_ = true;
    file_ = nullptr;
    return !failed_;
}

bool AtomicFile::commit() {
    if (!close() || temp_.empty()) return false;
    // If the rename fails, temp_ stays set, so the destructor removes the temporary file and path_
    // keeps its old contents.
    if (!replaceFile(temp_, path_)) return false;
    // Emptied only after the rename, so the destructor does not delete the file that now stands at
    // path_.
    temp_.clear();
    return true;
}

}  // namespace tarv

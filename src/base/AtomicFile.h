#pragma once
// A file that appears whole or not at all: written into a new file beside
// its final path (created exclusively under a unique name, so a planted
// link or another program's file is never written through) and renamed
// over the final path only once every byte and the close succeeded. Used by
// every writer that replaces a file of ours: the settings file, the cache's
// index and archives, the files of a whole-library export.
#include <cstddef>
#include <cstdio>
#include <string>

namespace tarv {

class AtomicFile {
public:
    // Creates the temporary file in path's folder; isOpen() says whether it could be.
    explicit AtomicFile(std::string path);
    // Without a commit the temporary file is removed: the final path stays as it was.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool isOpen() const { return file_ != nullptr; }
    // The open stream (null when not open); errors on it are seen by close.
    std::FILE* stream() const { return file_; }
    const std::string& path() const { return path_; }
    // The temporary file, for a check of what was written before commit.
    const std::string& tempPath() const { return temp_; }

    // Writes all of bytes; false (and the file is not committed) when any fails.
    bool write(const void* bytes, std::size_t count);
    bool write(const std::string& bytes) { return write(bytes.data(), bytes.size()); }
    // Closes the temporary file; false when a write or the close failed
    // (a full disk often shows only here). Called again it repeats its answer.
    bool close();
    // Closes, then renames over path in one step (replacing a file there);
    // false when anything failed, and then path is untouched.
    bool commit();
    // commit over another path in the same folder: for a file whose name is
    // given only once it is written (the rows of a whole-library export).
    bool commitAs(std::string path) {
        path_ = std::move(path);
        return commit();
    }

private:
    std::string path_, temp_;
    std::FILE* file_ = nullptr;
    bool failed_ = false;
    bool closed_ = false;
};

}  // namespace tarv

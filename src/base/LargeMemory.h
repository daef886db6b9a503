#pragma once
// Memory for large arrays that are filled once and then kept, such as a part
// list of hundreds of thousands of rows. Where the kernel can back memory
// with huge pages (Linux), a run of at least half kLargeRun bytes is taken in
// whole runs aligned to it and offered for them: on a virtual machine a fault per 4 KiB page can
// cost more than writing the bytes themselves. Elsewhere it is plain memory.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

namespace tarv {

constexpr std::size_t kLargeRun = std::size_t(2) << 20;

// Throws std::bad_alloc. A size below half of kLargeRun is plain operator new.
// Realised in LargeMemoryPosix.cpp and LargeMemoryWin32.cpp.
void* allocateLarge(std::size_t bytes);
// Frees what allocateLarge(bytes) gave, with the same bytes.
void freeLarge(void* p, std::size_t bytes) noexcept;

// An owned block of bytes from allocateLarge, not cleared.
class LargeBlock {
public:
    LargeBlock() = default;
    explicit LargeBlock(std::size_t bytes) : data_(static_cast<char*>(allocateLarge(bytes))), size_(bytes) {}
    LargeBlock(LargeBlock&& o) noexcept : data_(std::exchange(o.data_, nullptr)), size_(std::exchange(o.size_, 0)) {}
    LargeBlock& operator=(LargeBlock&& o) noexcept {
        std::swap(data_, o.data_);
        std::swap(size_, o.size_);
        return *this;
    }
    ~LargeBlock() {
        if (data_) freeLarge(data_, size_);
    }
    char* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
};

// Bytes kept side by side in blocks that never move, so that views into them
// stay valid while the arena lives. Blocks grow from 4 KiB to 64 KiB, then
// come in large runs: a few names stay small, many take few fresh pages.
class ByteArena {
public:
    // Copies a, then b right after it; returns where a starts, never null
    // (empty input needs no room and gives a static empty text).
    const char* keep(std::string_view a, std::string_view b = {}) {
        const std::size_t bytes = a.size() + b.size();
        if (bytes == 0) return "";
        const std::size_t blockSize = blocks_.empty() ? 0 : blocks_.back().size();
        if (used_ + bytes > blockSize) {
            const std::size_t next = blockSize == 0 ? 4096 : blockSize < (64 << 10) ? 2 * blockSize : kLargeRun;
            blocks_.emplace_back(std::max(next, bytes));  // not cleared
            used_ = 0;
        }
        char* at = blocks_.back().data() + used_;
        if (!a.empty()) std::memcpy(at, a.data(), a.size());
        if (!b.empty()) std::memcpy(at + a.size(), b.data(), b.size());
        used_ += bytes;
        return at;
    }

private:
    std::vector<LargeBlock> blocks_;
    std::size_t used_ = 0;
};

// A standard allocator over allocateLarge, for vectors that grow large.
template <class T>
struct LargeAllocator {
    using value_type = T;
    LargeAllocator() = default;
    template <class U>
    LargeAllocator(const LargeAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(allocateLarge(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { freeLarge(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const LargeAllocator<U>&) const noexcept { return true; }
    template <class U>
    bool operator!=(const LargeAllocator<U>&) const noexcept { return false; }
};

}  // namespace tarv

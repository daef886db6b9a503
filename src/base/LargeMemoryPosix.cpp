// Large runs aligned to 2 MiB and offered to the kernel for huge pages.
#include "base/LargeMemory.h"

#include <stdlib.h>
#include <sys/mman.h>

namespace tarv {

namespace {
std::size_t roundedRun(std::size_t bytes) { return (bytes + kLargeRun - 1) / kLargeRun * kLargeRun; }
}  // namespace

void* allocateLarge(std::size_t bytes) {
    // From half a run on, the whole run: at most half of it is never used.
    if (bytes < kLargeRun / 2) return ::operator new(bytes);
    if (bytes > static_cast<std::size_t>(-1) - kLargeRun) throw std::bad_alloc();
    const std::size_t run = roundedRun(bytes);
    void* p = nullptr;
    if (::posix_memalign(&p, kLargeRun, run) != 0 || !p) throw std::bad_alloc();
    // Only advice: where huge pages are off, the run is ordinary memory.
    ::madvise(p, run, MADV_HUGEPAGE);
    return p;
}

void freeLarge(void* p, std::size_t bytes) noexcept {
    if (bytes < kLargeRun / 2) ::operator delete(p);
    else ::free(p);
}

}  // namespace tarv

// Plain memory: Windows gives large pages only to a privileged process.
#include "base/LargeMemory.h"

namespace tarv {

void* allocateLarge(std::size_t bytes) { return ::operator new(bytes); }

void freeLarge(void* p, std::size_t) noexcept { ::operator delete(p); }

}  // namespace tarv

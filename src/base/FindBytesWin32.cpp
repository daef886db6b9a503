// Finding bytes where the C library has no memmem (MinGW).
#include "base/FindBytes.h"

namespace tarv {

const char* findBytes(const char* hay, std::size_t n, const char* needle, std::size_t m) {
    return findBytesPortable(hay, n, needle, m);
}

}  // namespace tarv

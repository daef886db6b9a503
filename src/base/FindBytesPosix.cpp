// Finding bytes with the C library's memmem (a two-way search, vectorised).
#include "base/FindBytes.h"

#include <string.h>

namespace tarv {

const char* findBytes(const char* hay, std::size_t n, const char* needle, std::size_t m) {
    return static_cast<const char*>(::memmem(hay, n, needle, m));
}

}  // namespace tarv

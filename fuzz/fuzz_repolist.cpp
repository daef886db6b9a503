// The repository-list scanner on a response cut into chunks where the input
// says, and the header-end rule of the archive download: every collected
// name must be a safe library name, whatever the chunking.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "online/HttpsFetch.h"
#include "online/LibraryName.h"
#include "online/RepositoryScanner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // The first byte chooses the chunk length (1 .. 256); the rest is the response.
    const std::size_t chunk = std::size_t(data[0]) + 1;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const std::size_t n = size - 1;
    tarv::RepositoryScanner whole, pieces;
    whole.reset();
    whole.scanChunk(bytes, n);
    pieces.reset();
    for (std::size_t at = 0; at < n; at += chunk) pieces.scanChunk(bytes + at, std::min(chunk, n - at));
    if (whole.names() != pieces.names()) __builtin_trap();
    for (const std::string& name : whole.names())
        if (!tarv::isSafeLibraryName(name) || name.find('/') != std::string::npos) __builtin_trap();
    std::size_t body = tarv::responseBodyStart(bytes, n);
    if (body != std::string::npos && body > n) __builtin_trap();
    return 0;
}

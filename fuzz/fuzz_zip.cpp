// The zip archive reader: the bytes as a downloaded library archive are
// checked, their entries read from the central directory and by the local
// header walk, listed, and every listed footprint is extracted and read.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "FuzzUtil.h"
#include "readers/Library.h"
#include "readers/zip/ZipArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string path = tarv::fuzz::scratchPath(".zip");
    if (!tarv::fuzz::writeScratch(path, data, size)) return 0;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        volatile int sink = tarv::validateArchive(f) + static_cast<int>(tarv::findArchiveStart(f));
        (void)sink;
        std::vector<tarv::ZipEntry> entries;
        tarv::readCentralDirectory(f, entries);
        for (const tarv::ZipEntry& e : entries)
            if (e.headerOffset > size) __builtin_trap();
        if (long start = tarv::findArchiveStart(f); start >= 0)
            tarv::walkLocalHeaders(f, static_cast<uint64_t>(start), [](const tarv::ZipEntry&) { return false; });
        std::fclose(f);
    }
    tarv::PartList parts;
    tarv::listArchiveParts(path, parts);
    tarv::PartStart prefix;
    const bool hasPrefix = parts.context(prefix);
    // Every listed part is an entry the extraction finds (unless damaged).
    for (std::size_t i = 0; i < parts.size() && i < 16; ++i) {
        std::string name(parts[i]);
        if (name.empty() || name.find('\n') != std::string::npos) __builtin_trap();
        std::string bytes;
        int r = tarv::extractArchiveEntry(path, name + ".kicad_mod", bytes);
        if (r == tarv::kExtractNotFound || r == tarv::kExtractNoArchive) __builtin_trap();
        if (bytes.size() > tarv::kMaxExtractedBytes) __builtin_trap();
        // Through the row's own directory record, as a listed row loads.
        tarv::PartStart at;
        if (hasPrefix && parts.start(i, at)) {
            const tarv::ZipRecordStart record{at.offset, prefix.offset};
            r = tarv::extractArchiveEntry(path, name + ".kicad_mod", bytes, nullptr, &record);
            if (r == tarv::kExtractNotFound || r == tarv::kExtractNoArchive) __builtin_trap();
            if (bytes.size() > tarv::kMaxExtractedBytes) __builtin_trap();
        }
        tarv::ReadDiagnostics diag;
        tarv::readArchiveFootprint(path, name, &diag);
    }
    return 0;
}

#pragma once
// Reading the zip snapshot of a KiCad library: checking that a downloaded
// file is a whole archive, listing its footprints and extracting one of
// them. The local file headers are walked from the front; the central
// directory is never read, so an archive cut off after its last entry is
// still usable and a damaged entry is passed over by resynchronising on
// the next "PK".
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "model/Shape.h"
#include "readers/Library.h"

namespace tarv {

// Results of extractArchiveEntry.
enum ArchiveExtractResult : int {
    kExtractOk = 0,
    kExtractNoArchive = -1,   // the file does not open or has no local header near its start
    kExtractNotFound = -2,    // no footprint entry of that name
    kExtractDamaged = -3,     // truncated data, a zlib error, an unknown method
    kExtractTooLarge = -4,    // inflates to more than kMaxExtractedBytes
    kExtractCrcError = -5,    // inflated data differ from the stored CRC-32
};

// A footprint is kilobytes; an entry that inflates to more is refused.
constexpr std::size_t kMaxExtractedBytes = std::size_t(64) << 20;

// The running CRC-32 of the zip format (start with 0xFFFFFFFF, complement at the end).
uint32_t crc32Update(const void* bytes, std::size_t count, uint32_t crc);

// Offset of the first local header signature that starts within the first
// 32 bytes of the stream (0 to 27 when 32 bytes were read), or -1. Rewinds first.
long findArchiveStart(std::FILE* stream);

// 0 when the archive reaches its central directory, else -1 (end of file
// before any "PK"), -2 (a run of "P" without "K" at the 127-byte limit),
// -3 (a header cut short), -4 (end of file while looking for the next
// header) or -5 (an unexpected signature).
int validateArchive(std::FILE* stream);

// The footprint entries (base name ending ".kicad_mod", compressed size not
// 0) as part names, in archive order. 0, or -18 when the stream has no
// local header near its start.
int listArchiveParts(std::FILE* stream, PartList& out);
// The same on a file; -18 also when it does not open.
int listArchiveParts(const std::string& archivePath, PartList& out);

// Extracts the first footprint entry whose base name equals entryFileName
// (a part name with ".kicad_mod" appended) into data. Stored entries are
// copied, deflated ones inflated; both are checked against their CRC-32.
int extractArchiveEntry(const std::string& archivePath, const std::string& entryFileName,
                        std::string& data);

// Extracts the part and reads it with the KiCad s-expression reader. None
// when the entry is missing or damaged; crcError (may be null) tells the
// caller to show "CRC error".
std::unique_ptr<GroupShape> readArchiveFootprint(const std::string& archivePath,
                                                 const std::string& entry, bool* crcError);

// True when the file starts with a local header signature ("PK" 3 4).
bool startsWithZipSignature(const std::string& path);

}  // namespace tarv

#pragma once
// KiCad footprint libraries as zip archives: a repository snapshot from the
// online libraries, or any zip a user made of a ".pretty" folder with any
// zip tool. This checks that a downloaded file is a whole archive, lists the
// footprint entries (files ending ".kicad_mod") as parts and extracts one of
// them. Entries are found through the archive's central directory (see
// ZipDirectory.h), or by walking its local headers when it has none, so an
// archive cut off after its last entry is still usable. Stored and deflated
// entries are read, with their CRC-32 checked; other methods are refused.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "model/ReadDiagnostics.h"
#include "model/Shape.h"
#include "readers/Library.h"
#include "readers/zip/ZipDirectory.h"

namespace tarv {

// Results of extractArchiveEntry.
enum ArchiveExtractResult : int {
    kExtractOk = 0,
    kExtractNoArchive = -1,    // the file does not open, or has no directory and no local header near its start
    kExtractNotFound = -2,     // no footprint entry of that name
    kExtractDamaged = -3,      // truncated data, a zlib error, a local header that disagrees with the directory
    kExtractTooLarge = -4,     // inflates to more than kMaxExtractedBytes
    kExtractCrcError = -5,     // inflated data differ from the stored CRC-32
    kExtractUnsupported = -6,  // a compression method other than stored or deflated, or encryption
    kExtractOutOfMemory = -7,  // the data could not be held
};

// A footprint is kilobytes; an entry that inflates to more is refused.
constexpr std::size_t kMaxExtractedBytes = std::size_t(64) << 20;

// The running CRC-32 of the zip format (start with 0xFFFFFFFF, complement at the end).
uint32_t crc32Update(const void* bytes, std::size_t count, uint32_t crc);

// Offset of the first local header signature that starts within the first
// 32 bytes of the stream (0 to 27 when 32 bytes were read), or -1. Rewinds first.
long findArchiveStart(std::FILE* stream);

// 0 when the archive is whole. With a central directory: every entry it
// names has its local header and its data within the file, else -6. Without
// one, the local headers are walked from the first "PK" within 127 bytes
// and must reach a central directory header: -1 (end of file before any
// "PK"), -2 (a run of "P" without "K" at the 127-byte limit), -3 (a header
// cut short), -4 (end of file while looking for the next header) or -5 (an
// unexpected signature).
int validateArchive(std::FILE* stream);

// Every entry of the archive, from its central directory or else by walking
// its local headers from the first one within its first 28 bytes. False
// when it has neither.
bool readArchiveEntries(std::FILE* stream, std::vector<ZipEntry>& entries, uint64_t* prefix = nullptr);

// Where a listed row's entry is described: its central directory record and
// the bytes before the archive. A row of a list whose archive has a central
// directory keeps the record's offset as its start (state kZipRecordState),
// the list the prefix as its context (state kZipPrefixState).
struct ZipRecordStart {
    uint64_t recordOffset = 0;
    uint64_t prefix = 0;
};
constexpr uint16_t kZipRecordState = 1;
constexpr uint16_t kZipPrefixState = 2;

// The footprint entries as part names: entries with data (compressed size
// not 0) whose name is shorter than 256 bytes, holds no control character
// and whose base name (after the last '/') is a part name followed by
// ".kicad_mod" (case-sensitive), the part name not empty. A part name that
// two entries share is listed as each entry's path without ".kicad_mod",
// so that both are reachable. Entries whose data overlap another's are not
// listed. Archive order; each row keeps where its directory record is (see
// ZipRecordStart). 0, or -18 when readArchiveEntries fails.
int listArchiveParts(std::FILE* stream, PartList& out);
// The same on a file; -18 also when it does not open.
int listArchiveParts(const std::string& archivePath, PartList& out);

// Extracts a footprint entry into data: entryFileName is a listed entry
// with ".kicad_mod" appended. The entry whose path equals it, else the
// first whose base name equals it; with record (may be null) the entry of
// that directory record alone, when it is a footprint entry of that path or
// base name (else kExtractNotFound). Stored entries are copied, deflated
// ones inflated; both are checked against their CRC-32. An entry whose data
// overlap another's is refused as damaged. detail (may be null) says why an
// entry is refused or damaged (English).
int extractArchiveEntry(const std::string& archivePath, const std::string& entryFileName,
                        std::string& data, std::string* detail = nullptr,
                        const ZipRecordStart* record = nullptr);

// Extracts the listed entry and reads it as a ".kicad_mod" file of KiCad 5
// or 6 to 9. None when the entry is missing, damaged or refused; diag (may
// be null) then says why (CrcError, Unsupported, Damaged, TooLarge,
// OutOfMemory or NoSuchPart).
std::unique_ptr<GroupShape> readArchiveFootprint(const std::string& archivePath,
                                                 const std::string& entry, ReadDiagnostics* diag,
                                                 const ZipRecordStart* record = nullptr);

}  // namespace tarv

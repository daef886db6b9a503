#pragma once
// The entries of a zip archive as records. An archive's own table of
// contents is its central directory at the end, which every zip tool
// writes and which alone knows the sizes of entries written with a data
// descriptor (flag bit 3: a tool that streams, such as `zip -r - x |`,
// leaves the local header's sizes 0) and the 64-bit sizes of zip64
// entries. An archive cut off before its end has none; then the local
// headers are walked from the front, finding the end of a data-descriptor
// entry by inflating it.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace tarv {

struct ZipEntry {
    std::string name;           // the path inside the archive, raw bytes
    uint16_t flags = 0;         // bit 0: encrypted; bit 3: sizes in a data descriptor
    uint16_t method = 0;        // 0 stored, 8 deflated; anything else is not read
    uint32_t crc = 0;           // CRC-32 of the uncompressed data
    uint64_t compressedSize = 0;
    uint64_t size = 0;          // uncompressed
    uint64_t headerOffset = 0;  // file offset of the entry's local header
    // File offset of the entry's central directory record; kNoRecord for
    // an entry found by walking the local headers.
    uint64_t recordOffset = UINT64_MAX;
    // Its data would share bytes with another entry's header or data: a
    // crafted archive, where one compressed stream may stand for thousands
    // of entries. Such entries are never extracted.
    bool overlaps = false;
};

constexpr uint64_t kNoRecord = UINT64_MAX;

// The central directory, when the file ends with an end-of-central-directory
// record (read as zip64 when a zip64 record stands before it) whose
// directory lies within the file, starts where the record says and holds
// only directory entries. True with its entries in directory order; false
// with none. Bytes before the archive (a prefix) are accounted for: every
// headerOffset is a file offset. Archives spread over several disks give
// false. Entries whose local header and data would overlap another's (by
// the sizes the directory gives) are marked overlaps.
// prefix (may be null) receives the number of bytes before the archive.
bool readCentralDirectory(std::FILE* in, std::vector<ZipEntry>& entries, uint64_t* prefix = nullptr);

// One entry of the central directory read alone: the record at
// recordOffset (a file offset), with prefix the bytes before the archive
// (as readCentralDirectory gives it). False when no central record is there or it
// runs past the end of the file. overlaps is left false: only the whole
// directory tells it.
bool readCentralRecord(std::FILE* in, uint64_t recordOffset, uint64_t prefix, ZipEntry& entry);

// How a walk over the local headers ended.
enum class ZipWalkEnd {
    CentralDirectory,  // a central directory header where a local header was expected
    Stopped,           // the callback said so
    ShortHeader,       // fewer than 30 bytes of a header were left
    EndOfFile,         // the file ended inside an entry or while looking for the next header
    OtherSignature,    // "PK" followed by neither a local nor a central header
    Damaged,           // a data-descriptor entry whose end cannot be found
};

// Walks the local headers, the first of which starts at offset start (a
// local header signature there). onEntry sees every entry, folders and
// empty files too; an entry written with a data descriptor comes with the
// sizes found by inflating it and the CRC-32 of its descriptor. Returning
// true stops the walk. After each entry's data the walk looks for the next
// "PK" within 127 bytes, so junk between entries is passed over; when none
// comes, the next header test ends the walk.
ZipWalkEnd walkLocalHeaders(std::FILE* in, uint64_t start,
                            const std::function<bool(const ZipEntry&)>& onEntry);

// Looking for the next "PK": single bytes are read, at most 127 of them,
// until a "P" is directly followed by a "K" (a run of "P" is accepted).
enum class ZipResync {
    Found,        // positioned just after the "K"
    EndOfFile,    // the file ended first
    LimitAfterP,  // the limit was reached on a byte following a "P"
    Limit,        // the limit was reached elsewhere
};
ZipResync findNextPk(std::FILE* in);

// Inflates the raw deflate stream at the stream's position (zlib, window
// bits -15), reading at most inputLimit bytes, and hands every piece of
// output to sink; sink returning false stops (Stopped). Done at the stream's
// end, with consumed its compressed length; Damaged for a damaged stream or
// one whose input runs out first.
enum class ZipInflate { Done, Damaged, Stopped };
ZipInflate inflateStream(std::FILE* in, uint64_t inputLimit,
                         const std::function<bool(const unsigned char*, std::size_t)>& sink,
                         uint64_t& consumed);

// Where an entry's data start: reads its local header at entry.headerOffset.
// False when there is no local header there, when the header's name or
// compression method differ from the entry's, when its own sizes or CRC-32
// disagree with the entry (unless they are left to a data descriptor), or
// when the data would run past the end of the file.
bool locateEntryData(std::FILE* in, const ZipEntry& entry, uint64_t& dataOffset);

// The size of the file, leaving its position undefined; -1 when unknown.
int64_t zipFileSize(std::FILE* in);

}  // namespace tarv

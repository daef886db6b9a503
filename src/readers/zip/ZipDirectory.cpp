#include "readers/zip/ZipDirectory.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tarv {

namespace {

constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kZip64EndSignature = 0x06064b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr uint32_t kDescriptorSignature = 0x08074b50;
constexpr uint16_t kZip64ExtraId = 0x0001;
constexpr int kResyncLimit = 127;
constexpr int kMaxEndRecordTries = 8;
// Inflating a data-descriptor entry to find its end stops here, as any
// extraction would; a walk inflates no more than kMaxWalkInflatedBytes in
// all, so a crafted archive of many such entries costs a second, not minutes.
constexpr uint64_t kMaxInflatedBytes = uint64_t(64) << 20;
constexpr uint64_t kMaxWalkInflatedBytes = uint64_t(256) << 20;

uint16_t u16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t u32(const unsigned char* p) { return uint32_t(u16(p)) | uint32_t(u16(p + 2)) << 16; }
uint64_t u64(const unsigned char* p) { return uint64_t(u32(p)) | uint64_t(u32(p + 4)) << 32; }

bool seekTo(std::FILE* in, uint64_t offset) {
    return offset <= uint64_t(INT64_MAX) && fseeko(in, static_cast<off_t>(offset), SEEK_SET) == 0;
}

bool readAt(std::FILE* in, uint64_t offset, void* bytes, std::size_t n) {
    return seekTo(in, offset) && std::fread(bytes, 1, n, in) == n;
}

// Short skips are read through the stream's buffer: a seek costs a system
// call even when its target is already buffered. Past the end of the file
// a skip succeeds; the next read then finds nothing.
void skip(std::FILE* in, uint64_t n) {
    if (n > 65536) {
        fseeko(in, static_cast<off_t>(n), SEEK_CUR);
        return;
    }
    char scratch[4096];
    while (n > 0) {
        std::size_t want = n < sizeof scratch ? static_cast<std::size_t>(n) : sizeof scratch;
        if (std::fread(scratch, 1, want, in) != want) return;
        n -= want;
    }
}

// The zip64 extra field's values stand in for the 32-bit fields that hold
// 0xFFFFFFFF, in the order uncompressed size, compressed size, offset.
// A central record may give the offset; a local header never does.
// Returns whether the extra field holds a zip64 field at all.
bool applyZip64(const std::string& extra, uint64_t& size, uint64_t& compressed, uint64_t* offset) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(extra.data());
    std::size_t at = 0;
    while (at + 4 <= extra.size()) {
        const uint16_t id = u16(p + at), length = u16(p + at + 2);
        if (at + 4 + length > extra.size()) break;
        if (id == kZip64ExtraId) {
            std::size_t field = at + 4, end = at + 4 + length;
            for (uint64_t* value : {&size, &compressed, offset}) {
                if (!value || *value != 0xFFFFFFFFu) continue;
                if (field + 8 > end) break;
                *value = u64(p + field);
                field += 8;
            }
            return true;
        }
        at += 4 + length;
    }
    return false;
}

// The fields of a central record whose fixed 46 bytes h were read, then its
// name and extra field from in.
bool readRecordRest(std::FILE* in, const unsigned char* h, uint64_t delta, uint64_t fileSize, std::string& extra,
                    ZipEntry& e) {
    e.flags = u16(h + 8);
    e.method = u16(h + 10);
    e.crc = u32(h + 16);
    e.compressedSize = u32(h + 20);
    e.size = u32(h + 24);
    uint64_t offset = u32(h + 42);
    e.name.resize(u16(h + 28));
    extra.resize(u16(h + 30));
    if (std::fread(e.name.data(), 1, e.name.size(), in) != e.name.size() ||
        std::fread(extra.data(), 1, extra.size(), in) != extra.size())
        return false;
    applyZip64(extra, e.size, e.compressedSize, &offset);
    // An offset past the file is this entry's damage only; its extraction finds it.
    e.headerOffset = delta <= fileSize && offset <= fileSize - delta ? offset + delta : fileSize;
    return true;
}

// Marks the entries whose local header and data, by the least room they
// take (header, name and data as the directory gives them), reach into the
// next entry's: in file order, each must start where every one before it ends.
void markOverlaps(std::vector<ZipEntry>& entries) {
    std::vector<std::size_t> order(entries.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return entries[a].headerOffset < entries[b].headerOffset; });
    uint64_t reach = 0;  // the furthest end so far
    std::size_t reacher = 0;
    bool any = false;
    for (std::size_t k : order) {
        ZipEntry& e = entries[k];
        if (any && e.headerOffset < reach) {
            e.overlaps = true;
            entries[reacher].overlaps = true;
        }
        const uint64_t room = 30 + uint64_t(e.name.size());
        const uint64_t end = e.compressedSize > UINT64_MAX - room - e.headerOffset
                                 ? UINT64_MAX
                                 : e.headerOffset + room + e.compressedSize;
        if (!any || end > reach) {
            reach = end;
            reacher = k;
        }
        any = true;
    }
}

// Reads the central directory of cdSize bytes at cdStart (a file offset),
// delta being the bytes before the archive.
bool readDirectory(std::FILE* in, uint64_t cdStart, uint64_t cdSize, uint64_t delta, uint64_t fileSize,
                   uint64_t announced, std::vector<ZipEntry>& entries) {
    if (!seekTo(in, cdStart)) return false;
    // Room for the entries the end record announces, as far as the directory can hold them.
    entries.reserve(static_cast<std::size_t>(std::min(announced, cdSize / 46)));
    uint64_t left = cdSize;
    std::string extra;
    while (left > 0) {
        unsigned char h[46];
        if (left < sizeof h || std::fread(h, 1, sizeof h, in) != sizeof h) return false;
        if (u32(h) != kCentralSignature) return false;
        const uint64_t variable = uint64_t(u16(h + 28)) + u16(h + 30) + u16(h + 32);
        if (left < sizeof h + variable) return false;
        ZipEntry e;
        e.recordOffset = cdStart + (cdSize - left);
        left -= sizeof h + variable;
        if (!readRecordRest(in, h, delta, fileSize, extra, e)) return false;
        skip(in, u16(h + 32));  // the entry's comment
        entries.push_back(std::move(e));
    }
    markOverlaps(entries);
    return true;
}

// The directory an end record at eocd (a file offset) describes.
bool readFromEnd(std::FILE* in, uint64_t eocd, const unsigned char* record, uint64_t fileSize,
                 std::vector<ZipEntry>& entries, uint64_t& prefix) {
    uint64_t cdSize = u32(record + 12), cdOffset = u32(record + 16), count = u16(record + 10);
    uint32_t disk = u16(record + 4), cdDisk = u16(record + 6);
    uint64_t end = eocd;  // where the directory (and what follows it) ends
    unsigned char locator[20];
    if (eocd >= sizeof locator && readAt(in, eocd - sizeof locator, locator, sizeof locator) &&
        u32(locator) == kZip64LocatorSignature) {
        // The zip64 record stands just before its locator, unless the
        // archive's extensible data lie between; then its offset says where.
        unsigned char z[56];
        const uint64_t candidates[2] = {eocd - sizeof locator - sizeof z, u64(locator + 8)};
        for (uint64_t at : candidates) {
            if (at > eocd || !readAt(in, at, z, sizeof z) || u32(z) != kZip64EndSignature) continue;
            disk = u32(z + 16);
            cdDisk = u32(z + 20);
            count = u64(z + 32);
            cdSize = u64(z + 40);
            cdOffset = u64(z + 48);
            end = at;
            break;
        }
    }
    if (disk != 0 || cdDisk != 0) return false;
    if (cdSize > end || cdOffset > end - cdSize) return false;
    const uint64_t delta = end - cdSize - cdOffset;
    prefix = delta;
    return readDirectory(in, cdOffset + delta, cdSize, delta, fileSize, count, entries);
}

}  // namespace

ZipInflate inflateStream(std::FILE* in, uint64_t inputLimit,
                         const std::function<bool(const unsigned char*, std::size_t)>& sink,
                         uint64_t& consumed) {
    z_stream z;
    std::memset(&z, 0, sizeof z);
    consumed = 0;
    if (inflateInit2(&z, -15) != Z_OK) return ZipInflate::Damaged;
    unsigned char input[4096];
    unsigned char output[16384];
    uint64_t remaining = inputLimit;
    ZipInflate result = ZipInflate::Damaged;
    for (;;) {
        if (z.avail_in == 0) {
            std::size_t want = remaining < sizeof input ? static_cast<std::size_t>(remaining) : sizeof input;
            std::size_t n = want ? std::fread(input, 1, want, in) : 0;
            // Without more input inflate may still owe output of what it took
            // (it filled the last output buffer); it says Z_BUF_ERROR, a
            // damaged stream below, once it needs input that is not there.
            remaining -= n;
            z.next_in = input;
            z.avail_in = static_cast<uInt>(n);
        }
        z.next_out = output;
        z.avail_out = sizeof output;
        int r = inflate(&z, Z_NO_FLUSH);
        if ((r == Z_OK || r == Z_STREAM_END) && !sink(output, sizeof output - z.avail_out)) {
            result = ZipInflate::Stopped;
            break;
        }
        if (r == Z_STREAM_END) {
            result = ZipInflate::Done;
            break;
        }
        if (r != Z_OK) break;  // a damaged stream
    }
    consumed = z.total_in;
    inflateEnd(&z);
    return result;
}

ZipResync findNextPk(std::FILE* in) {
    int previous = EOF;
    for (int i = 0; i < kResyncLimit; ++i) {
        int c = std::getc(in);
        if (c == EOF) return ZipResync::EndOfFile;
        if (previous == 'P' && c == 'K') return ZipResync::Found;
        previous = c;
    }
    return previous == 'P' ? ZipResync::LimitAfterP : ZipResync::Limit;
}

int64_t zipFileSize(std::FILE* in) {
    if (fseeko(in, 0, SEEK_END) != 0) return -1;
    off_t size = ftello(in);
    return size < 0 ? -1 : static_cast<int64_t>(size);
}

bool readCentralDirectory(std::FILE* in, std::vector<ZipEntry>& entries, uint64_t* prefix) {
    entries.clear();
    uint64_t delta = 0;
    const int64_t size = zipFileSize(in);
    if (size < 22) return false;
    // The end record is the last 22 bytes but for a comment of up to 65535.
    const uint64_t tailSize = std::min<uint64_t>(static_cast<uint64_t>(size), 22 + 65535);
    const uint64_t tailStart = static_cast<uint64_t>(size) - tailSize;
    std::string tail(tailSize, '\0');
    if (!readAt(in, tailStart, tail.data(), tail.size())) return false;
    const unsigned char* t = reinterpret_cast<const unsigned char*>(tail.data());
    // From the end backwards: a signature inside the comment is tried first
    // and gives no directory, then the real one is found. Only a record whose
    // comment fits in the file is tried, and only a few: each try may read a
    // whole directory, and a crafted tail could hold thousands of signatures.
    int tries = 0;
    for (uint64_t at = tailSize - 22 + 1; at-- > 0 && tries < kMaxEndRecordTries;) {
        if (u32(t + at) != kEndSignature || at + 22 + u16(t + at + 20) > tailSize) continue;
        ++tries;
        if (readFromEnd(in, tailStart + at, t + at, static_cast<uint64_t>(size), entries, delta)) {
            if (prefix) *prefix = delta;
            return true;
        }
        entries.clear();
    }
    return false;
}

bool readCentralRecord(std::FILE* in, uint64_t recordOffset, uint64_t prefix, ZipEntry& entry) {
    const int64_t size = zipFileSize(in);
    unsigned char h[46];
    if (size < 0 || !readAt(in, recordOffset, h, sizeof h) || u32(h) != kCentralSignature) return false;
    std::string extra;
    entry = ZipEntry();
    entry.recordOffset = recordOffset;
    return readRecordRest(in, h, prefix, static_cast<uint64_t>(size), extra, entry);
}

ZipWalkEnd walkLocalHeaders(std::FILE* in, uint64_t start,
                            const std::function<bool(const ZipEntry&)>& onEntry) {
    if (!seekTo(in, start + 2)) return ZipWalkEnd::EndOfFile;
    std::string extra;
    uint64_t inflatedInAll = 0;
    for (;;) {
        const off_t at = ftello(in);
        unsigned char h[28];  // the header after its "PK"
        if (std::fread(h, 1, sizeof h, in) != sizeof h) return ZipWalkEnd::ShortHeader;
        if (h[0] == 1 && h[1] == 2) return ZipWalkEnd::CentralDirectory;
        if (h[0] != 3 || h[1] != 4) return ZipWalkEnd::OtherSignature;
        ZipEntry e;
        e.headerOffset = static_cast<uint64_t>(at) - 2;
        e.flags = u16(h + 4);
        e.method = u16(h + 6);
        e.crc = u32(h + 12);
        e.compressedSize = u32(h + 16);
        e.size = u32(h + 20);
        e.name.resize(u16(h + 24));
        extra.resize(u16(h + 26));
        if (std::fread(e.name.data(), 1, e.name.size(), in) != e.name.size() ||
            std::fread(extra.data(), 1, extra.size(), in) != extra.size())
            return ZipWalkEnd::EndOfFile;
        const bool zip64 = applyZip64(extra, e.size, e.compressedSize, nullptr);
        const bool descriptor = (e.flags & 8) != 0 && e.compressedSize == 0;
        if (descriptor) {
            // Only a deflate stream tells where it ends.
            if (e.method != 8) return ZipWalkEnd::Damaged;
            const off_t data = ftello(in);
            e.size = 0;
            auto count = [&](const unsigned char*, std::size_t n) {
                e.size += n;
                inflatedInAll += n;
                return e.size <= kMaxInflatedBytes && inflatedInAll <= kMaxWalkInflatedBytes;
            };
            if (data < 0 || inflateStream(in, UINT64_MAX, count, e.compressedSize) != ZipInflate::Done)
                return ZipWalkEnd::Damaged;
            seekTo(in, static_cast<uint64_t>(data) + e.compressedSize);
            // [signature] CRC-32, compressed and uncompressed size (8 bytes each in zip64)
            unsigned char d[4];
            if (std::fread(d, 1, 4, in) != 4) return ZipWalkEnd::EndOfFile;
            if (u32(d) == kDescriptorSignature && std::fread(d, 1, 4, in) != 4) return ZipWalkEnd::EndOfFile;
            e.crc = u32(d);
            skip(in, zip64 ? 16 : 8);
        }
        if (onEntry(e)) return ZipWalkEnd::Stopped;
        if (!descriptor) skip(in, e.compressedSize);
        // A cut-off or padded entry is passed over by finding the next "PK";
        // when none comes the header test ends the walk.
        if (findNextPk(in) == ZipResync::EndOfFile) return ZipWalkEnd::EndOfFile;
    }
}

bool locateEntryData(std::FILE* in, const ZipEntry& entry, uint64_t& dataOffset) {
    const int64_t fileSize = zipFileSize(in);
    unsigned char h[30];
    if (fileSize < 0 || !readAt(in, entry.headerOffset, h, sizeof h) || u32(h) != kLocalSignature)
        return false;
    const uint16_t nameLength = u16(h + 26), extraLength = u16(h + 28);
    // A local header that names another entry or another method is not
    // this entry's (method 99 in the local header alone, a renamed copy).
    if (u16(h + 8) != entry.method || nameLength != entry.name.size()) return false;
    std::string name(nameLength, '\0');
    if (!readAt(in, entry.headerOffset + sizeof h, name.data(), name.size()) || name != entry.name) return false;
    if ((u16(h + 6) & 8) == 0) {
        uint64_t compressed = u32(h + 18), size = u32(h + 22);
        std::string extra(extraLength, '\0');
        if (!readAt(in, entry.headerOffset + sizeof h + nameLength, extra.data(), extra.size())) return false;
        applyZip64(extra, size, compressed, nullptr);
        if (u32(h + 14) != entry.crc || compressed != entry.compressedSize || size != entry.size)
            return false;
    }
    dataOffset = entry.headerOffset + sizeof h + nameLength + extraLength;
    return dataOffset <= static_cast<uint64_t>(fileSize) &&
           entry.compressedSize <= static_cast<uint64_t>(fileSize) - dataOffset;
}

}  // namespace tarv

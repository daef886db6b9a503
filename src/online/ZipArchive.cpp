#include "online/ZipArchive.h"

#include <zlib.h>

#include <cstring>
#include <functional>
#include <string_view>

#include "base/LineReader.h"
#include "readers/kicad_sexpr/PrettyFolder.h"

namespace tarv {

namespace {

constexpr std::string_view kFootprintSuffix = ".kicad_mod";
constexpr int kResyncLimit = 127;
constexpr std::size_t kNameBuffer = 256;  // names of 256 bytes and more are skipped

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The 28 bytes of a local header that follow its "PK".
struct LocalHeader {
    unsigned char raw[28];
    bool isLocal() const { return raw[0] == 3 && raw[1] == 4; }
    bool isCentral() const { return raw[0] == 1 && raw[1] == 2; }
    uint32_t u16(int at) const { return uint32_t(raw[at]) | uint32_t(raw[at + 1]) << 8; }
    uint32_t u32(int at) const { return u16(at) | u16(at + 2) << 16; }
    // Offsets in the header minus the two bytes of "PK".
    uint32_t method() const { return u16(6); }
    uint32_t crc() const { return u32(12); }
    uint32_t compressedSize() const { return u32(16); }
    uint32_t nameLength() const { return u16(24); }
    uint32_t extraLength() const { return u16(26); }
};

bool readHeader(std::FILE* in, LocalHeader& h) { return std::fread(h.raw, 1, 28, in) == 28; }

// Short skips are read through the stream's buffer: a seek costs a system
// call even when its target is already buffered, and an archive of a
// thousand footprints would make a thousand of them. Past the end of the
// file a skip succeeds; the next read then finds nothing.
bool skip(std::FILE* in, uint64_t n) {
    if (n > 65536) return fseeko(in, static_cast<off_t>(n), SEEK_CUR) == 0;
    char scratch[4096];
    while (n > 0) {
        std::size_t want = n < sizeof scratch ? static_cast<std::size_t>(n) : sizeof scratch;
        if (std::fread(scratch, 1, want, in) != want) return true;
        n -= want;
    }
    return true;
}

// Opens an archive for reading with a buffer that holds many small entries.
std::FILE* openArchive(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f) std::setvbuf(f, nullptr, _IOFBF, 65536);
    return f;
}

enum class Resync { Found, EndOfFile, LimitAfterP, Limit };

// Reads single bytes until a "P" is directly followed by a "K", at most
// kResyncLimit of them.
Resync resynchronise(std::FILE* in) {
    int previous = EOF;
    for (int i = 0; i < kResyncLimit; ++i) {
        int c = std::getc(in);
        if (c == EOF) return Resync::EndOfFile;
        if (previous == 'P' && c == 'K') return Resync::Found;
        previous = c;
    }
    return previous == 'P' ? Resync::LimitAfterP : Resync::Limit;
}

std::string_view baseNameOf(std::string_view name) {
    std::size_t slash = name.rfind('/');
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

bool isFootprintName(std::string_view base) {
    return base.size() >= kFootprintSuffix.size() &&
           base.compare(base.size() - kFootprintSuffix.size(), kFootprintSuffix.size(),
                        kFootprintSuffix) == 0;
}

// The entry walk. onEntry sees every entry with data whose name fits the
// name buffer, positioned just after the name; returning true stops the walk
// there. Other entries are passed over.
void walkEntries(std::FILE* in, long start,
                 const std::function<bool(const LocalHeader&, std::string_view)>& onEntry) {
    if (fseeko(in, start + 2, SEEK_SET) != 0) return;
    char name[kNameBuffer];
    LocalHeader h;
    while (readHeader(in, h) && h.isLocal()) {
        uint64_t after = uint64_t(h.extraLength()) + h.compressedSize();
        if (h.compressedSize() == 0) {
            if (!skip(in, uint64_t(h.nameLength()) + h.extraLength())) return;
        } else if (h.nameLength() >= kNameBuffer) {
            if (!skip(in, h.nameLength() + after)) return;
        } else {
            if (std::fread(name, 1, h.nameLength(), in) != h.nameLength()) return;
            if (onEntry(h, std::string_view(name, h.nameLength()))) return;
            if (!skip(in, after)) return;
        }
        // A cut-off or padded entry is passed over by finding the next "PK";
        // when none comes the next header test ends the walk.
        resynchronise(in);
    }
}

}  // namespace

uint32_t crc32Update(const void* bytes, std::size_t count, uint32_t crc) {
    // zlib's table-driven CRC-32 is the same reflected 0xEDB88320 CRC; it
    // keeps the register complemented, hence the two complements.
    const Bytef* p = static_cast<const Bytef*>(bytes);
    uLong c = ~crc & 0xFFFFFFFFu;
    while (count > 0) {
        uInt n = count > 0x40000000u ? 0x40000000u : static_cast<uInt>(count);
        c = ::crc32(c, p, n);
        p += n;
        count -= n;
    }
    return ~static_cast<uint32_t>(c);
}

long findArchiveStart(std::FILE* stream) {
    std::rewind(stream);
    unsigned char head[32];
    std::size_t n = std::fread(head, 1, sizeof head, stream);
    for (std::size_t i = 0; i + 4 <= n && i < 28; ++i)
        if (head[i] == 'P' && head[i + 1] == 'K' && head[i + 2] == 3 && head[i + 3] == 4)
            return static_cast<long>(i);
    return -1;
}

int validateArchive(std::FILE* stream) {
    std::rewind(stream);
    switch (resynchronise(stream)) {
    case Resync::EndOfFile: return -1;
    case Resync::LimitAfterP: return -2;
    default: break;  // found, or the limit elsewhere: the header test decides
    }
    LocalHeader h;
    for (;;) {
        if (!readHeader(stream, h)) return -3;
        if (h.isCentral()) return 0;
        if (!h.isLocal()) return -5;
        if (!skip(stream, uint64_t(h.nameLength()) + h.extraLength() + h.compressedSize()))
            return -4;
        Resync r = resynchronise(stream);
        if (r == Resync::EndOfFile) return -4;
    }
}

int listArchiveParts(std::FILE* stream, PartList& out) {
    long start = findArchiveStart(stream);
    if (start < 0) return -18;
    walkEntries(stream, start, [&](const LocalHeader&, std::string_view name) {
        std::string_view base = baseNameOf(name);
        if (isFootprintName(base)) out.add(base.substr(0, base.size() - kFootprintSuffix.size()));
        return false;
    });
    return 0;
}

int listArchiveParts(const std::string& archivePath, PartList& out) {
    FilePtr in(openArchive(archivePath));
    if (!in) return -18;
    return listArchiveParts(in.get(), out);
}

namespace {

int copyStored(std::FILE* in, uint32_t size, std::string& data, uint32_t& crc) {
    if (size > kMaxExtractedBytes) return kExtractTooLarge;
    data.resize(size);
    if (std::fread(data.data(), 1, size, in) != size) return kExtractDamaged;
    crc = crc32Update(data.data(), size, crc);
    return kExtractOk;
}

int inflateRaw(std::FILE* in, uint32_t compressed, std::string& data, uint32_t& crc) {
    z_stream z;
    std::memset(&z, 0, sizeof z);
    if (inflateInit2(&z, -15) != Z_OK) return kExtractDamaged;
    unsigned char input[2048];
    unsigned char output[16384];
    uint32_t remaining = compressed;
    int result = kExtractDamaged;
    z.next_out = output;
    z.avail_out = sizeof output;
    for (;;) {
        if (z.avail_in == 0 && remaining > 0) {
            std::size_t want = remaining < sizeof input ? remaining : sizeof input;
            if (std::fread(input, 1, want, in) != want) break;
            remaining -= static_cast<uint32_t>(want);
            z.next_in = input;
            z.avail_in = static_cast<uInt>(want);
        }
        int r = inflate(&z, Z_NO_FLUSH);
        std::size_t filled = sizeof output - z.avail_out;
        if (r == Z_STREAM_END || filled == sizeof output) {
            if (data.size() + filled > kMaxExtractedBytes) {
                result = kExtractTooLarge;
                break;
            }
            data.append(reinterpret_cast<char*>(output), filled);
            crc = crc32Update(output, filled, crc);
            z.next_out = output;
            z.avail_out = sizeof output;
        }
        if (r == Z_STREAM_END) {
            result = kExtractOk;
            break;
        }
        if (r != Z_OK) break;  // a damaged stream, or its data ran out
    }
    inflateEnd(&z);
    return result;
}

}  // namespace

int extractArchiveEntry(const std::string& archivePath, const std::string& entryFileName,
                        std::string& data) {
    data.clear();
    FilePtr in(openArchive(archivePath));
    if (!in) return kExtractNoArchive;
    long start = findArchiveStart(in.get());
    if (start < 0) return kExtractNoArchive;
    bool found = false;
    LocalHeader entry;
    walkEntries(in.get(), start, [&](const LocalHeader& h, std::string_view name) {
        std::string_view base = baseNameOf(name);
        if (!isFootprintName(base) || base != entryFileName) return false;
        entry = h;
        found = true;
        return true;
    });
    if (!found) return kExtractNotFound;
    if (!skip(in.get(), entry.extraLength())) return kExtractDamaged;
    uint32_t crc = 0xFFFFFFFFu;
    int r = entry.method() == 0 ? copyStored(in.get(), entry.compressedSize(), data, crc)
                                : inflateRaw(in.get(), entry.compressedSize(), data, crc);
    if (r != kExtractOk) {
        data.clear();
        return r;
    }
    if (~crc != entry.crc()) {
        data.clear();
        return kExtractCrcError;
    }
    return kExtractOk;
}

std::unique_ptr<GroupShape> readArchiveFootprint(const std::string& archivePath,
                                                 const std::string& entry, bool* crcError) {
    if (crcError) *crcError = false;
    std::string data;
    int r = extractArchiveEntry(archivePath, entry + std::string(kFootprintSuffix), data);
    if (r == kExtractCrcError && crcError) *crcError = true;
    if (r != kExtractOk) return nullptr;
    LineReader file;
    file.openMemory(std::move(data), LineReader::Mode::Raw);
    // The footprint's own name is what the reader looks for; the file name
    // stands in when the file names none.
    return readFootprintFile(file, entry + std::string(kFootprintSuffix));
}

bool startsWithZipSignature(const std::string& path) {
    FilePtr in(std::fopen(path.c_str(), "rb"));
    if (!in) return false;
    unsigned char head[4];
    return std::fread(head, 1, 4, in.get()) == 4 && head[0] == 'P' && head[1] == 'K' &&
           head[2] == 3 && head[3] == 4;
}

}  // namespace tarv

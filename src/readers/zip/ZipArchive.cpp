/*
 * Reads KiCad footprint libraries packed as zip archives: it checks an archive, lists its
 * footprint entries as part rows, and extracts and parses one of them. listArchiveParts gets the
 * entries from readArchiveEntries, which uses the central directory or else walks the local
 * headers. It keeps the entries footprintEntry accepts and lists a part name shared by several
 * entries under each entry's path. extractArchiveEntry finds the entry, either by re-reading the
 * directory record the row kept or by searching every entry, and extractEntry copies or inflates
 * the data with a running CRC-32. readArchiveFootprint turns the result codes into diagnostics and
 * parses the data that was read.
 */
#include "readers/zip/ZipArchive.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include "base/FileSystem.h"
#include "base/LineReader.h"
#include "readers/kicad_sexpr/PrettyFolder.h"

namespace tarv {

namespace {

constexpr std::string_view kFootprintSuffix = ".kicad_mod";
constexpr std::size_t kNameBuffer = 256;  // names of 256 bytes and more are skipped

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Opens an archive for reading with a buffer that holds many small entries
// (a directory read through), or a small one for the few reads at scattered
// places of one entry loaded through its record.
std::FILE* openArchive(const std::string& path, std::size_t buffer = 65536) {
    std::FILE* f = openFile(path, "rb");
    // setvbuf must come before any other operation on the stream, so it runs right after opening.
    if (f) std::setvbuf(f, nullptr, _IOFBF, buffer);
    return f;
}

std::string_view baseNameOf(std::string_view name) {
    // "lib/x.kicad_mod" gives "x.kicad_mod"; a name without '/' is returned whole.
    std::size_t slash = name.rfind('/');
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

// The part name of a footprint entry (see listArchiveParts); false for any
// other entry.
bool footprintEntry(const ZipEntry& e, std::string_view& part) {
    // A compressed size of 0 leaves out directory entries and empty files.
    if (e.compressedSize == 0 || e.name.size() >= kNameBuffer) return false;
    for (char c : e.name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return footprintPartName(baseNameOf(e.name), part);
}

// The size is checked before resize, so a huge declared size never allocates; a short read means
// truncated data.
int copyStored(std::FILE* in, uint64_t size, std::string& data, uint32_t& crc) {
    if (size > kMaxExtractedBytes) return kExtractTooLarge;
    data.resize(static_cast<std::size_t>(size));
    if (std::fread(data.data(), 1, data.size(), in) != data.size()) return kExtractDamaged;
    crc = crc32Update(data.data(), data.size(), crc);
    return kExtractOk;
}

int inflateRaw(std::FILE* in, uint64_t compressed, std::string& data, uint32_t& crc) {
    uint64_t consumed = 0;
    // Refusing the chunk that would pass the limit makes inflateStream return Stopped, which
    // becomes kExtractTooLarge.
    auto keep = [&](const unsigned char* bytes, std::size_t n) {
        if (data.size() + n > kMaxExtractedBytes) return false;
        data.append(reinterpret_cast<const char*>(bytes), n);
        crc = crc32Update(bytes, n, crc);
        return true;
    };
    switch (inflateStream(in, compressed, keep, consumed)) {
    case ZipInflate::Done: return kExtractOk;
    case ZipInflate::Stopped: return kExtractTooLarge;
    default: return kExtractDamaged;
    }
}

// The footprint entry entryFileName names: its path, else its base name.
const ZipEntry* findFootprint(const std::vector<ZipEntry>& entries, const std::string& entryFileName) {
    // The exact-path pass runs first, so an exact match wins even when a base-name match comes
    // earlier in the archive.
    std::string_view part;
    for (const ZipEntry& e : entries)
        if (e.name == entryFileName && footprintEntry(e, part)) return &e;
    for (const ZipEntry& e : entries)
        if (baseNameOf(e.name) == entryFileName && footprintEntry(e, part)) return &e;
    return nullptr;
}

int extractEntry(std::FILE* in, const ZipEntry& entry, std::string& data, std::string& detail) {
    // Overlapping entries are refused before any of their data is read.
    if (entry.overlaps) {
        detail = "the entry's data overlap another entry's";
        return kExtractDamaged;
    }
    // Bit 0 of the general-purpose flags marks an encrypted entry.
    if (entry.flags & 1) {
        detail = "encrypted entry";
        return kExtractUnsupported;
    }
    // Method 0 is stored and method 8 is deflated.
    if (entry.method != 0 && entry.method != 8) {
        detail = "compression method " + std::to_string(entry.method);
        return kExtractUnsupported;
    }
    uint64_t dataOffset = 0;
    // locateEntryData also requires the local header to agree with the directory on name, method
    // and, when given there, the sizes and CRC.
    if (!locateEntryData(in, entry, dataOffset) ||
        fseeko(in, static_cast<off_t>(dataOffset), SEEK_SET) != 0) {
        detail = "the entry's local header is missing or disagrees with the central directory";
        return kExtractDamaged;
    }
    // The CRC register starts at all ones and is complemented once at the end before it is
    // compared.
    uint32_t crc = 0xFFFFFFFFu;
    int r = entry.method == 0 ? copyStored(in, entry.compressedSize, data, crc)
                              : inflateRaw(in, entry.compressedSize, data, crc);
    // Only a read that succeeded is checked, so a size or damage error keeps its own code.
    if (r == kExtractOk && ~crc != entry.crc) r = kExtractCrcError;
    return r;
}

}  // namespace

uint32_t crc32Update(const void* bytes, std::size_t count, uint32_t crc) {
    // zlib's table-driven CRC-32 is the same reflected 0xEDB88320 CRC; it
    // keeps the register complemented, hence the two complements.
    const Bytef* p = static_cast<const Bytef*>(bytes);
    uLong c = ~crc & 0xFFFFFFFFu;
    while (count > 0) {
        // Lengths are passed in 1 GiB chunks because uInt may be 32 bits; 3 GiB takes three calls.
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
    // With 10 bytes read, only offsets 0 to 6 are tried; a signature found at offset i returns i.
    for (std::size_t i = 0; i + 4 <= n && i < 28; ++i)
        if (head[i] == 'P' && head[i + 1] == 'K' && head[i + 2] == 3 && head[i + 3] == 4)
            return static_cast<long>(i);
    return -1;
}

int validateArchive(std::FILE* stream) {
    std::vector<ZipEntry> entries;
    // With a directory, any overlapping entry or local header that does not match makes the
    // archive damaged.
    if (readCentralDirectory(stream, entries)) {
        uint64_t data = 0;
        for (const ZipEntry& e : entries)
            if (e.overlaps || !locateEntryData(stream, e, data)) return -6;
        return 0;
    }
    std::rewind(stream);
    switch (findNextPk(stream)) {
    case ZipResync::EndOfFile: return -1;
    case ZipResync::LimitAfterP: return -2;
    default: break;  // found, or the limit elsewhere: the header test decides
    }
    // afterPk - 2 is where the "PK" signature starts, so less than 2 leaves no room for it.
    const off_t afterPk = ftello(stream);
    if (afterPk < 2) return -3;
    // The callback never stops the walk; only how the walk ended decides the code.
    switch (walkLocalHeaders(stream, static_cast<uint64_t>(afterPk) - 2, [](const ZipEntry&) { return false; })) {
    case ZipWalkEnd::CentralDirectory: return 0;
    case ZipWalkEnd::ShortHeader: return -3;
    case ZipWalkEnd::OtherSignature: return -5;
    default: return -4;
    }
}

bool readArchiveEntries(std::FILE* stream, std::vector<ZipEntry>& entries, uint64_t* prefix) {
    if (readCentralDirectory(stream, entries, prefix)) return true;
    entries.clear();
    long start = findArchiveStart(stream);
    if (start < 0) return false;
    // The walk's outcome is ignored: the entries gathered before a cut-off are kept, and prefix is
    // left untouched.
    walkLocalHeaders(stream, static_cast<uint64_t>(start), [&entries](const ZipEntry& e) {
        entries.push_back(e);
        return false;
    });
    return true;
}

int listArchiveParts(std::FILE* stream, PartList& out) {
    std::vector<ZipEntry> entries;
    uint64_t prefix = 0;
    if (!readArchiveEntries(stream, entries, &prefix)) return -18;
    // A row carries its entry's directory record, so that loading it reads
    // that record alone, not the whole directory again.
    out.setContext(PartStart{prefix, kZipPrefixState});
    // The views point into the names in entries, which live until the function returns.
    std::vector<std::pair<std::string_view, const ZipEntry*>> found;  // archive order
    found.reserve(entries.size());
    std::string_view part;
    for (const ZipEntry& e : entries)
        if (footprintEntry(e, part)) found.emplace_back(part, &e);
    // The part names that more than one entry has, found by sorting them.
    std::vector<std::string_view> names, shared;
    names.reserve(found.size());
    for (const auto& f : found) names.push_back(f.first);
    std::sort(names.begin(), names.end());
    // After sorting, equal names are adjacent; each is pushed once and shared stays sorted for
    // binary_search. {a, a, a, b} gives {a}.
    for (std::size_t i = 1; i < names.size(); ++i)
        if (names[i] == names[i - 1] && (shared.empty() || shared.back() != names[i])) shared.push_back(names[i]);
    for (const auto& [name, e] : found) {
        // An overlapping entry still counted toward shared, so its twin is listed by path.
        if (e->overlaps) continue;  // never extracted
        // A shared part name is listed by path, which finds its own entry.
        const std::string_view row =
            std::binary_search(shared.begin(), shared.end(), name)
                ? std::string_view(e->name).substr(0, e->name.size() - kFootprintSuffix.size())
                : name;
        const PartStart at{e->recordOffset, kZipRecordState};
        // An entry without a directory record gets no start, so loading it searches by name.
        out.add(row, {}, 0, e->recordOffset == kNoRecord ? nullptr : &at);
    }
    return 0;
}

int listArchiveParts(const std::string& archivePath, PartList& out) {
    FilePtr in(openArchive(archivePath));
    if (!in) return -18;
    return listArchiveParts(in.get(), out);
}

int extractArchiveEntry(const std::string& archivePath, const std::string& entryFileName,
                        std::string& data, std::string* detail, const ZipRecordStart* record) {
    data.clear();
    std::string why;
    int r = kExtractOk;
    try {
        // A record read jumps to a few places, so a small buffer is enough; a full directory read
        // is sequential.
        FilePtr in(openArchive(archivePath, record ? 8192 : 65536));
        if (!in) return kExtractNoArchive;
        if (record) {
            // The listed entry's own record: it must still be a footprint
            // entry the lookup would take for this name.
            ZipEntry entry;
            std::string_view part;
            // A record that no longer holds a matching footprint entry gives kExtractNotFound, as
            // a name search would.
            if (!readCentralRecord(in.get(), record->recordOffset, record->prefix, entry) ||
                !footprintEntry(entry, part) ||
                (entry.name != entryFileName && baseNameOf(entry.name) != entryFileName))
                return kExtractNotFound;
            r = extractEntry(in.get(), entry, data, why);
        } else {
            std::vector<ZipEntry> entries;
            if (!readArchiveEntries(in.get(), entries)) return kExtractNoArchive;
            const ZipEntry* entry = findFootprint(entries, entryFileName);
            if (!entry) return kExtractNotFound;
            r = extractEntry(in.get(), *entry, data, why);
        }
    } catch (const std::bad_alloc&) {
        r = kExtractOutOfMemory;
    }
    if (r != kExtractOk) {
        // Swapping with an empty string frees the buffer instead of only emptying it.
        std::string().swap(data);
        if (detail) *detail = why;
    }
    return r;
}

std::unique_ptr<GroupShape> readArchiveFootprint(const std::string& archivePath,
                                                 const std::string& entry, ReadDiagnostics* diag,
                                                 const ZipRecordStart* record) {
    std::string data, why;
    // The listed row gets the suffix back, giving the form extractArchiveEntry matches against.
    const std::string fileName = entry + std::string(kFootprintSuffix);
    int r = extractArchiveEntry(archivePath, fileName, data, &why, record);
    if (r != kExtractOk) {
        if (diag) {
            switch (r) {
            case kExtractCrcError:
                diag->fail(ReadProblem::CrcError, "the entry's data do not match the CRC-32 the archive gives");
                break;
            case kExtractUnsupported: diag->fail(ReadProblem::Unsupported, why); break;
            case kExtractDamaged: diag->fail(ReadProblem::Damaged, why); break;
            // 64 MiB is kMaxExtractedBytes.
            case kExtractTooLarge: diag->fail(ReadProblem::TooLarge, "the entry inflates to more than 64 MiB"); break;
            case kExtractOutOfMemory: diag->fail(ReadProblem::OutOfMemory); break;
            case kExtractNoArchive: diag->fail(ReadProblem::NotALibrary); break;
            default: diag->fail(ReadProblem::NoSuchPart); break;
            }
        }
        return nullptr;
    }
    LineReader file;
    // The extracted bytes are moved into the reader and not copied.
    file.openMemory(std::move(data), LineReader::Mode::Raw);
    // The footprint's own name is what the reader looks for; the file name
    // (without the folders of a path-listed entry) stands in when the file
    // names none.
    return readFootprintFile(file, std::string(baseNameOf(fileName)), diag);
}

}  // namespace tarv

#pragma once
// Writes small zip archives for the tests as zip tools write them: local
// headers, stored or deflated data, data descriptors (flag bit 3, as a tool
// that streams writes them), zip64 fields, and a central directory with its
// end record. Options spoil single fields to make damaged archives.
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace tarvtest {

inline std::string rawDeflate(const std::string& data) {
    z_stream z;
    std::memset(&z, 0, sizeof z);
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, data.size()) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// How one entry is written.
struct ZipEntryOptions {
    int method = 8;                  // 0 stored, 8 deflated, anything else: the data stored raw
    uint32_t crcDelta = 0;           // spoils the CRC-32 (everywhere)
    bool descriptor = false;         // flag bit 3: local sizes and CRC 0, a data descriptor after the data
    bool descriptorSignature = true; // the descriptor starts with "PK" 7 8
    bool zip64 = false;              // sizes (and the offset) in zip64 extra fields
    int localSizeDelta = 0;          // added to the local header's compressed size only
    std::string localName;           // not empty: the local header names this instead
    int localMethod = -1;            // not -1: the local header gives this method instead
};

class ZipBuilder {
public:
    // method 0 stores, 8 deflates; crcDelta spoils the stored CRC-32.
    ZipBuilder& add(const std::string& name, const std::string& data, int method = 8, uint32_t crcDelta = 0) {
        ZipEntryOptions o;
        o.method = method;
        o.crcDelta = crcDelta;
        return add(name, data, o);
    }
    ZipBuilder& add(const std::string& name, const std::string& data, const ZipEntryOptions& o) {
        std::string packed = o.method == 8 ? rawDeflate(data) : data;
        const uint32_t crc = static_cast<uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(data.data()),
                                                           static_cast<uInt>(data.size()))) + o.crcDelta;
        const uint64_t offset = bytes_.size();
        const uint16_t flags = o.descriptor ? 8 : 0;
        const uint16_t version = o.zip64 ? 45 : 20;
        // The local header.
        std::string h = "PK\x03\x04";
        put16(h, version), put16(h, flags), put16(h, static_cast<uint16_t>(o.localMethod >= 0 ? o.localMethod : o.method));
        put16(h, 0), put16(h, 0x21);  // time, date
        std::string localExtra;
        if (o.descriptor) {
            put32(h, 0), put32(h, o.zip64 ? 0xFFFFFFFFu : 0), put32(h, o.zip64 ? 0xFFFFFFFFu : 0);
            if (o.zip64) localExtra = zip64Extra({0, 0});
        } else if (o.zip64) {
            put32(h, crc), put32(h, 0xFFFFFFFFu), put32(h, 0xFFFFFFFFu);
            localExtra = zip64Extra({data.size(), packed.size() + o.localSizeDelta});
        } else {
            put32(h, crc), put32(h, static_cast<uint32_t>(packed.size() + o.localSizeDelta));
            put32(h, static_cast<uint32_t>(data.size()));
        }
        const std::string& local = o.localName.empty() ? name : o.localName;
        put16(h, static_cast<uint16_t>(local.size())), put16(h, static_cast<uint16_t>(localExtra.size()));
        bytes_ += h + local + localExtra + packed;
        if (o.descriptor) {
            std::string d = o.descriptorSignature ? std::string("PK\x07\x08", 4) : std::string();
            put32(d, crc);
            if (o.zip64) {
                put64(d, packed.size()), put64(d, data.size());
            } else {
                put32(d, static_cast<uint32_t>(packed.size())), put32(d, static_cast<uint32_t>(data.size()));
            }
            bytes_ += d;
        }
        // Its central directory record.
        std::string c = "PK\x01\x02";
        put16(c, version), put16(c, version), put16(c, flags), put16(c, static_cast<uint16_t>(o.method));
        put16(c, 0), put16(c, 0x21), put32(c, crc);
        std::string centralExtra;
        if (o.zip64) {
            put32(c, 0xFFFFFFFFu), put32(c, 0xFFFFFFFFu);
            centralExtra = zip64Extra({data.size(), packed.size(), offset});
        } else {
            put32(c, static_cast<uint32_t>(packed.size())), put32(c, static_cast<uint32_t>(data.size()));
        }
        put16(c, static_cast<uint16_t>(name.size())), put16(c, static_cast<uint16_t>(centralExtra.size()));
        put16(c, 0), put16(c, 0), put16(c, 0), put32(c, 0);  // comment, disk, attributes
        put32(c, o.zip64 ? 0xFFFFFFFFu : static_cast<uint32_t>(offset));
        central_ += c + name + centralExtra;
        lastRecord_ = c;
        lastExtra_ = centralExtra;
        ++count_;
        return *this;
    }
    // One more directory record for the last entry's local header and data,
    // under another name: entries that overlap, as a crafted archive has them.
    ZipBuilder& alias(const std::string& name) {
        std::string c = lastRecord_;
        c[28] = static_cast<char>(name.size() & 0xFF);
        c[29] = static_cast<char>(name.size() >> 8);
        central_ += c + name + lastExtra_;
        ++count_;
        return *this;
    }
    // A folder entry: no data.
    ZipBuilder& folder(const std::string& name) { return add(name, "", 0); }
    // Bytes between entries that are no header.
    ZipBuilder& junk(const std::string& bytes) {
        bytes_ += bytes;
        return *this;
    }
    // Bytes before the archive that no offset counts, as when a program is
    // put before an archive to make it extract itself.
    ZipBuilder& prefix(const std::string& bytes) {
        prefix_ = bytes;
        return *this;
    }
    // The end record as zip64 (a zip64 record and its locator before it).
    ZipBuilder& zip64Directory() {
        zip64End_ = true;
        return *this;
    }
    ZipBuilder& comment(const std::string& text) {
        comment_ = text;
        return *this;
    }

    std::string bytes() const {
        const uint64_t cdOffset = bytes_.size();
        std::string end;
        if (zip64End_) {
            const uint64_t zipEnd = cdOffset + central_.size();
            std::string z = "PK\x06\x06";
            put64(z, 44), put16(z, 45), put16(z, 45), put32(z, 0), put32(z, 0);
            put64(z, count_), put64(z, count_), put64(z, central_.size()), put64(z, cdOffset);
            std::string l = "PK\x06\x07";
            put32(l, 0), put64(l, zipEnd), put32(l, 1);
            end += z + l;
        }
        std::string e = "PK\x05\x06";
        put16(e, 0), put16(e, 0);
        put16(e, zip64End_ ? 0xFFFF : static_cast<uint16_t>(count_));
        put16(e, zip64End_ ? 0xFFFF : static_cast<uint16_t>(count_));
        put32(e, zip64End_ ? 0xFFFFFFFFu : static_cast<uint32_t>(central_.size()));
        put32(e, zip64End_ ? 0xFFFFFFFFu : static_cast<uint32_t>(cdOffset));
        put16(e, static_cast<uint16_t>(comment_.size()));
        return prefix_ + bytes_ + central_ + end + e + comment_;
    }
    std::string entriesOnly() const { return prefix_ + bytes_; }

private:
    static void put16(std::string& s, uint16_t v) {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>(v >> 8);
    }
    static void put32(std::string& s, uint32_t v) {
        put16(s, static_cast<uint16_t>(v & 0xFFFF));
        put16(s, static_cast<uint16_t>(v >> 16));
    }
    static void put64(std::string& s, uint64_t v) {
        put32(s, static_cast<uint32_t>(v));
        put32(s, static_cast<uint32_t>(v >> 32));
    }
    static std::string zip64Extra(std::initializer_list<uint64_t> values) {
        std::string x;
        put16(x, 1), put16(x, static_cast<uint16_t>(8 * values.size()));
        for (uint64_t v : values) put64(x, v);
        return x;
    }
    std::string prefix_;
    std::string bytes_;
    std::string central_;
    std::string comment_;
    std::string lastRecord_, lastExtra_;
    uint64_t count_ = 0;
    bool zip64End_ = false;
};

}  // namespace tarvtest

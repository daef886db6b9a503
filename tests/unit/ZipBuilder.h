#pragma once
// Writes small zip archives for the tests: local headers with their sizes,
// stored or deflated data, and a central directory.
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

class ZipBuilder {
public:
    // method 0 stores, 8 deflates; crcDelta spoils the stored CRC-32.
    ZipBuilder& add(const std::string& name, const std::string& data, int method = 8,
                    uint32_t crcDelta = 0) {
        std::string packed = method == 8 ? rawDeflate(data) : data;
        uint32_t crc = static_cast<uint32_t>(
                           ::crc32(0, reinterpret_cast<const Bytef*>(data.data()),
                                   static_cast<uInt>(data.size()))) + crcDelta;
        std::string h = "PK\x03\x04";
        put16(h, 20), put16(h, 0), put16(h, static_cast<uint16_t>(method));
        put16(h, 0), put16(h, 0x21);  // time, date
        put32(h, crc), put32(h, static_cast<uint32_t>(packed.size()));
        put32(h, static_cast<uint32_t>(data.size()));
        put16(h, static_cast<uint16_t>(name.size())), put16(h, 0);
        central_ += std::string("PK\x01\x02", 4) + std::string(42, '\0') + name;
        bytes_ += h + name + packed;
        return *this;
    }
    // A folder entry: no data.
    ZipBuilder& folder(const std::string& name) { return add(name, "", 0); }
    // Bytes between entries that are no header (as a data descriptor would be).
    ZipBuilder& junk(const std::string& bytes) {
        bytes_ += bytes;
        return *this;
    }
    std::string bytes() const { return bytes_ + central_ + std::string("PK\x05\x06", 4) + std::string(18, '\0'); }
    std::string entriesOnly() const { return bytes_; }

private:
    static void put16(std::string& s, uint16_t v) {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>(v >> 8);
    }
    static void put32(std::string& s, uint32_t v) {
        put16(s, static_cast<uint16_t>(v & 0xFFFF));
        put16(s, static_cast<uint16_t>(v >> 16));
    }
    std::string bytes_;
    std::string central_;
};

}  // namespace tarvtest

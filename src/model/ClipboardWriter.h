#pragma once
// Serialisation of a part into the host editor's clipboard record stream
// "TarvClip_t02", plain or mirrored to the other board side (by the rule of
// model/Mirror.h; each arc keeps the order of its two mirrored angles).
#include <cstdint>
#include <vector>

#include "model/Shape.h"

namespace tarv {

// The registered clipboard format name.
constexpr const char* kClipboardFormatName = "TarvClip_t02";

// Record length of a shape (recursive for groups; 0 for an empty group or a
// shape of unknown kind). 64-bit: a crafted tree may pass the 32-bit length
// words of the stream, and such a tree cannot be written.
int64_t recordSize(const Shape& shape);

// The largest record the stream's signed 32-bit length word holds.
constexpr int64_t kMaxRecordSize = 0x7FFFFFFF;
// clipboardBlock's result when the part's record does not fit its length word.
constexpr int kClipboardTooLarge = -1;

// One export run: the write position and the flip flag.
class RecordWriter {
public:
    RecordWriter(std::vector<uint8_t>& block, bool flip) : out_(block), flip_(flip) {}

    void writeRecord(const Shape& shape);
    void writePrimitiveHeader(const PrimitiveShape& shape, std::size_t nameOffset);
    // Writes a text field at position; returns the position after it.
    std::size_t writeTextField(std::size_t position, const OptText& text);
    std::size_t position() const { return pos_; }
    void setPosition(std::size_t p) { pos_ = p; }

private:
    void putI16(std::size_t at, int32_t v);
    void putI32(std::size_t at, int32_t v);
    void putF64(std::size_t at, double v);

    std::vector<uint8_t>& out_;
    std::size_t pos_ = 0;
    std::size_t recordStart_ = 0;
    bool flip_;
};

// The block handed to the clipboard: the part's group record, a 6-byte
// terminator and 8 more bytes (zero), recordSize(part) + 14 bytes in all.
// Returns 0, or kClipboardTooLarge with block empty when the part's record
// is longer than recordLimit (the length word's range unless a test asks).
int clipboardBlock(const GroupShape& part, bool flip, std::vector<uint8_t>& block,
                   int64_t recordLimit = kMaxRecordSize);
// The same block, empty when the part cannot be written.
std::vector<uint8_t> clipboardBlock(const GroupShape& part, bool flip);

}  // namespace tarv

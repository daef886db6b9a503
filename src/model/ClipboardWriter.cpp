#include "model/ClipboardWriter.h"

#include <cstring>
#include <unordered_map>

#include "model/Mirror.h"

namespace tarv {

namespace {

// A text field's length word is an int16: longer texts (only a damaged file
// can give one) are cut so the stream stays readable.
constexpr std::size_t kMaxFieldText = 32758;

std::size_t fieldTextLength(const OptText& text) {
    if (!text) return 0;
    std::size_t n = std::strlen(text->c_str());
    return n > kMaxFieldText ? kMaxFieldText : n;
}

int32_t textFieldLength(const OptText& text) {
    if (!text) return 2;
    return static_cast<int32_t>((fieldTextLength(text) + 6) & ~std::size_t(3));
}

int32_t primitiveSize(const PrimitiveShape& s, int32_t nameOffset) {
    if (!s.pinName) return nameOffset + 2;
    return static_cast<int32_t>((fieldTextLength(s.pinName) + nameOffset + 6) & ~std::size_t(3));
}

int32_t primitiveNameOffset(int32_t kind) {
    switch (kind) {
    case Land: return 30;
    case Line: return 46;
    case Arc:
    case Rect: return 54;
    default: return 0;
    }
}

int64_t groupOwnSize(const GroupShape& g) {
    return 6 + textFieldLength(g.name) + textFieldLength(g.comment) + (g.text ? 46 : 6) + 6;
}

// Sizes of every group of a tree, computed without recursion. The sums are
// 64-bit: a crafted part may add up past the 32-bit length words, and such
// a part is refused before anything is written.
std::unordered_map<const Shape*, int64_t> groupSizes(const Shape& root) {
    std::unordered_map<const Shape*, int64_t> sizes;
    walkShapes(root, [&](const Shape& s, bool leaving) {
        if (s.kind != Group || !leaving) return;
        const auto& g = static_cast<const GroupShape&>(s);
        if (g.children.empty()) {
            sizes[&s] = 0;
            return;
        }
        int64_t total = groupOwnSize(g);
        for (const auto& c : g.children) {
            if (c->kind == Group)
                total += sizes[c.get()];
            else
                total += recordSize(*c);
        }
        sizes[&s] = total;
    });
    return sizes;
}

}  // namespace

int64_t recordSize(const Shape& shape) {
    if (shape.kind >= Land && shape.kind <= Rect)
        return primitiveSize(static_cast<const PrimitiveShape&>(shape), primitiveNameOffset(shape.kind));
    if (shape.kind == Group) return groupSizes(shape)[&shape];
    return 0;
}

void RecordWriter::putI16(std::size_t at, int32_t v) {
    uint16_t u = static_cast<uint16_t>(v & 0xFFFF);
    out_[at] = static_cast<uint8_t>(u);
    out_[at + 1] = static_cast<uint8_t>(u >> 8);
}

void RecordWriter::putI32(std::size_t at, int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) out_[at + i] = static_cast<uint8_t>(u >> (8 * i));
}

void RecordWriter::putF64(std::size_t at, double v) {
    uint64_t u;
    std::memcpy(&u, &v, 8);
    for (int i = 0; i < 8; ++i) out_[at + i] = static_cast<uint8_t>(u >> (8 * i));
}

std::size_t RecordWriter::writeTextField(std::size_t position, const OptText& text) {
    int32_t w = textFieldLength(text);
    putI16(position, w);
    if (text) {
        std::size_t n = fieldTextLength(text);
        std::memcpy(out_.data() + position + 2, text->data(), n);
        out_[position + 2 + n] = 0;
    }
    return position + static_cast<std::size_t>(w);
}

void RecordWriter::writePrimitiveHeader(const PrimitiveShape& s, std::size_t nameOffset) {
    std::size_t r = recordStart_;
    putI16(r + 6, s.sizeIndex);
    putI16(r + 8, flip_ ? mirroredLayer(s.layer) : s.layer);
    putI32(r + 10, static_cast<int16_t>(s.pinNumber & 0xFFFF));
    putF64(r + 14, flip_ ? mirroredX(s.x) : s.x);
    putF64(r + 22, s.y);
    writeTextField(r + nameOffset, s.pinName);
}

void RecordWriter::writeRecord(const Shape& root) {
    // Groups need their total length up front; compute all of them once.
    std::unordered_map<const Shape*, int64_t> sizes = groupSizes(root);
    auto sizeOf = [&](const Shape& s) { return s.kind == Group ? sizes[&s] : recordSize(s); };
    // A group without children writes nothing, and neither do its
    // descendants; track how deep we are inside such a skipped group.
    int skipDepth = 0;
    walkShapes(root, [&](const Shape& s, bool leaving) {
        if (skipDepth > 0) {
            if (s.kind == Group) skipDepth += leaving ? -1 : 1;
            return;
        }
        if (leaving) {  // the closing record of a group
            putI32(pos_, 6);
            putI16(pos_ + 4, 0);
            pos_ += 6;
            return;
        }
        // clipboardBlock has checked that every size fits its length word
        const int32_t size = static_cast<int32_t>(sizeOf(s));
        if (size == 0) {
            if (s.kind == Group) skipDepth = 1;
            // An empty record still gets its zero length word.
            if (pos_ + 4 <= out_.size()) putI32(pos_, 0);
            return;
        }
        putI32(pos_, size);
        recordStart_ = pos_;
        switch (s.kind) {
        case Land: {
            const auto& p = static_cast<const PrimitiveShape&>(s);
            putI16(pos_ + 4, p.isSquare() ? 129 : 1);
            writePrimitiveHeader(p, 30);
            break;
        }
        case Line: {
            const auto& l = static_cast<const LineShape&>(s);
            putI16(pos_ + 4, l.isSquare() ? 130 : 2);
            writePrimitiveHeader(l, 46);
            putF64(pos_ + 30, flip_ ? mirroredX(l.x2) : l.x2);
            putF64(pos_ + 38, l.y2);
            break;
        }
        case Arc: {
            const auto& a = static_cast<const ArcShape&>(s);
            putI16(pos_ + 4, 3);
            writePrimitiveHeader(a, 54);
            putF64(pos_ + 30, a.radius);
            putF64(pos_ + 38, flip_ ? mirroredAngle(a.startAngle) : a.startAngle);
            putF64(pos_ + 46, flip_ ? mirroredAngle(a.endAngle) : a.endAngle);
            break;
        }
        case Rect: {
            const auto& r = static_cast<const RectShape&>(s);
            putI16(pos_ + 4, 4);
            writePrimitiveHeader(r, 54);
            putF64(pos_ + 30, r.width);
            putF64(pos_ + 38, r.height);
            putF64(pos_ + 46, flip_ ? mirroredAngle(r.angle) : r.angle);
            break;
        }
        case Group: {
            const auto& g = static_cast<const GroupShape&>(s);
            putI16(pos_ + 4, 5);
            std::size_t p = writeTextField(pos_ + 6, g.name);
            p = writeTextField(p, g.comment);
            if (g.text) {
                const GroupTextRecord& t = *g.text;
                putI32(p, 46);
                putI16(p + 4, 6);
                putF64(p + 6, flip_ ? mirroredX(t.x) : t.x);
                putF64(p + 14, t.y);
                putF64(p + 22, flip_ ? mirroredTextAngle(t.angle) : t.angle);
                putF64(p + 30, t.height);
                putF64(p + 38, flip_ ? mirroredTextPitch(t.pitch) : t.pitch);
                p += 46;
            } else {
                putI32(p, 6);
                putI16(p + 4, 0);
                p += 6;
            }
            pos_ = p;  // the children follow
            return;
        }
        default:
            return;
        }
        pos_ += static_cast<std::size_t>(size);
    });
}

int clipboardBlock(const GroupShape& part, bool flip, std::vector<uint8_t>& block,
                   int64_t recordLimit) {
    block.clear();
    // The part's own record is the largest of the tree: when it fits, every
    // record inside it fits too.
    const int64_t total = recordSize(part);
    if (total > recordLimit) return kClipboardTooLarge;
    block.assign(static_cast<std::size_t>(total) + 14, 0);
    RecordWriter writer(block, flip);
    writer.writeRecord(part);
    std::size_t p = writer.position();
    std::memset(block.data() + p, 0, 6);  // terminator: int32 0, int16 0
    return 0;
}

std::vector<uint8_t> clipboardBlock(const GroupShape& part, bool flip) {
    std::vector<uint8_t> block;
    clipboardBlock(part, flip, block);
    return block;
}

}  // namespace tarv

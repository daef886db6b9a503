#include "base/LineReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarv {

namespace {

#if defined(__SSE2__)
// Passes over whole pieces from p (a piece start whose first byte is not
// wanted) while their line feeds lie in whole 16-byte runs of [p, end) and
// within limit bytes of their start; counts their lines. Returns where it
// stopped: at a wanted piece, or where the caller must look piece by piece
// (near end, or a line running on to the limit). One compare finds the line
// feeds of 16 bytes: most library lines are shorter than that.
std::size_t passShortPieces(const char* b, std::size_t p, std::size_t end, std::size_t limit,
                            const FirstBytes& wanted, uint64_t& lines) {
    const __m128i lf = _mm_set1_epi8('\n');
    for (std::size_t c = p; c + 16 <= end; c += 16) {
        unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + c)), lf)));
        for (; mask; mask &= mask - 1) {
            const std::size_t q = c + static_cast<std::size_t>(__builtin_ctz(mask));
            if (q - p + 1 > limit) return p;  // the piece ends at the limit, before this line feed
            ++lines;
            p = q + 1;
            if (p == end || wanted.marked[static_cast<unsigned char>(b[p])]) return p;
        }
        if (c + 16 - p >= limit) return p;
    }
    return p;
}
#else
std::size_t passShortPieces(const char*, std::size_t p, std::size_t, std::size_t, const FirstBytes&, uint64_t&) {
    return p;
}
#endif

// 64 KiB reads: large enough for speed, and the buffer stays small enough
// for the allocators' pooled sizes (no mapping per file opened).
constexpr std::size_t kChunk = 1 << 16;

// The job this thread reads for (ReadControlScope), or none.
thread_local ReadControl* tControl = nullptr;
}

ReadControlScope::ReadControlScope(ReadControl* control) : previous_(tControl) { tControl = control; }

ReadControlScope::~ReadControlScope() { tControl = previous_; }

LineReader::~LineReader() { close(); }

void LineReader::reserve(std::size_t n) {
    if (n <= capacity_) return;
    std::unique_ptr<char[]> bigger(new char[n]);
    if (end_) std::memcpy(bigger.get(), buf_.get(), end_);
    buf_ = std::move(bigger);
    capacity_ = n;
}

void LineReader::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    memory_ = false;
    buf_.reset();
    capacity_ = 0;
    bufStart_ = 0;
    bufMapsFile_ = false;
    pos_ = end_ = 0;
    heldCr_ = false;
    atEof_ = false;
    pushed_ = -1;
    resetLines();
}

void LineReader::resetLines() { lines_ = 0; }

bool LineReader::open(const std::string& path, Mode mode) {
    close();
    int fd = openRegularFile(path);
    if (fd < 0) return false;
    fd_ = fd;
    mode_ = mode;
    // An empty buffer maps the file; in text mode until a CR is dropped.
    bufMapsFile_ = true;
    return true;
}

void LineReader::openMemory(std::string data, Mode mode) {
    close();
    memory_ = true;
    mode_ = mode;
    reserve(data.size() + 1);
    if (!data.empty()) std::memcpy(buf_.get(), data.data(), data.size());
    end_ = data.size();
    atEof_ = true;
    if (mode_ == Mode::Text) {
        // Drop every CR that stands directly before an LF.
        std::size_t w = 0;
        for (std::size_t r = 0; r < end_; ++r) {
            if (buf_[r] == '\r' && r + 1 < end_ && buf_[r + 1] == '\n') continue;
            buf_[w++] = buf_[r];
        }
        end_ = w;
    }
}

bool LineReader::fill() {
    if (atEof_) {
        if (heldCr_) {
            heldCr_ = false;
            reserve(end_ + 1);
            buf_[end_++] = '\r';
            return true;
        }
        return false;
    }
    // Keep the unread tail, make room for a chunk after it.
    if (pos_ > 0) {
        std::memmove(buf_.get(), buf_.get() + pos_, end_ - pos_);
        end_ -= pos_;
        bufStart_ += static_cast<long>(pos_);
        pos_ = 0;
    }
    reserve(end_ + kChunk + 1);
    std::size_t start = end_;
    if (heldCr_) buf_[end_++] = '\r';
    ssize_t n = 0;
    // A cancelled job reads as if the file ended here.
    if (!tControl || !tControl->cancel.load(std::memory_order_relaxed)) {
        do {
            n = ::read(fd_, buf_.get() + end_, kChunk);
        } while (n < 0 && errno == EINTR);
        if (n > 0 && tControl) tControl->bytesRead.fetch_add(static_cast<uint64_t>(n), std::memory_order_relaxed);
    }
    if (n <= 0) {
        atEof_ = true;
        if (heldCr_) {
            heldCr_ = false;
            return true;  // the held CR is real data
        }
        return false;
    }
    std::size_t stop = end_ + static_cast<std::size_t>(n);
    heldCr_ = false;
    if (mode_ == Mode::Text) {
        // Drop each CR that stands right before an LF, moving whole runs.
        char* b = buf_.get();
        std::size_t w = start, r = start;
        while (r < stop) {
            const void* cr = std::memchr(b + r, '\r', stop - r);
            std::size_t upto = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - b) : stop;
            if (w != r) std::memmove(b + w, b + r, upto - r);
            w += upto - r;
            r = upto;
            if (!cr) break;
            if (r + 1 == stop) {  // cannot tell yet whether an LF follows
                heldCr_ = true;
                break;
            }
            if (b[r + 1] != '\n') b[w++] = '\r';
            else bufMapsFile_ = false;  // the buffer's places are no longer the file's
            ++r;
        }
        end_ = w;
        if (end_ == start) return fill();  // only a held CR so far
    } else {
        end_ = stop;
    }
    return true;
}

void LineReader::takePushed() {
    if (pushed_ < 0) return;
    // Rare: a pushed-back character goes in front of the buffered data.
    if (pos_ == 0) {
        reserve(end_ + 1);
        std::memmove(buf_.get() + 1, buf_.get(), end_);
        buf_[0] = static_cast<char>(pushed_);
        ++end_;
        bufMapsFile_ = false;
    } else {
        buf_[--pos_] = static_cast<char>(pushed_);
    }
    pushed_ = -1;
}

bool LineReader::nextPiece(std::string_view& piece, std::size_t bufferSize) {
    if (bufferSize < 2) return false;
    std::size_t limit = bufferSize - 1;
    takePushed();
    for (;;) {
        std::size_t avail = end_ - pos_;
        std::size_t window = avail < limit ? avail : limit;
        const char* start = buf_.get() + pos_;
        const void* lf = window ? std::memchr(start, '\n', window) : nullptr;
        if (lf) {
            std::size_t len = static_cast<const char*>(lf) - start + 1;
            piece = std::string_view(start, len);
            pos_ += len;
            ++lines_;  // a piece holds a line feed only at its end
            return true;
        }
        if (avail >= limit) {
            piece = std::string_view(start, limit);
            pos_ += limit;
            return true;
        }
        if (!fill()) {
            if (end_ == pos_) return false;
            piece = std::string_view(buf_.get() + pos_, end_ - pos_);
            pos_ = end_;
            return true;
        }
    }
}

bool LineReader::skipPiecesExcept(const FirstBytes& wanted, std::size_t bufferSize) {
    if (bufferSize < 2) return false;
    takePushed();
    const std::size_t limit = bufferSize - 1;
    for (;;) {
        const char* const b = buf_.get();
        std::size_t p = pos_;  // always where a piece starts
        while (p < end_) {
            if (wanted.marked[static_cast<unsigned char>(b[p])]) {
                pos_ = p;
                return true;
            }
            const std::size_t passed = passShortPieces(b, p, end_, limit, wanted, lines_);
            if (passed != p) {
                p = passed;
                continue;
            }
            // One piece as nextPiece takes it: it ends after a line feed within
            // limit bytes, or after limit bytes; with fewer bytes buffered and
            // no line feed, more must be read to know.
            const std::size_t window = std::min(end_ - p, limit);
            const void* const lf = std::memchr(b + p, '\n', window);
            if (lf) {
                p = static_cast<std::size_t>(static_cast<const char*>(lf) - b) + 1;
                ++lines_;
            } else if (window == limit) {
                p += limit;
            } else {
                break;
            }
        }
        pos_ = p;
        if (!fill()) {
            if (pos_ == end_) return false;
            // The last piece, without a line feed.
            if (wanted.marked[static_cast<unsigned char>(buf_[pos_])]) return true;
            pos_ = end_;
            return false;
        }
    }
}

bool LineReader::nextBlock(std::string_view& block, std::size_t maxBytes) {
    if (maxBytes == 0) return false;
    if (pushed_ >= 0) {
        // The pushed-back character alone, so that the buffer needs no shift.
        pushedBlock_ = static_cast<char>(pushed_);
        pushed_ = -1;
        block = std::string_view(&pushedBlock_, 1);
        lines_ += pushedBlock_ == '\n';
        return true;
    }
    if (pos_ == end_ && !fill()) return false;
    const std::size_t n = end_ - pos_ < maxBytes ? end_ - pos_ : maxBytes;
    block = std::string_view(buf_.get() + pos_, n);
    pos_ += n;
    // The readers of blocks scan every byte anyway; one more pass is small.
    lines_ += static_cast<uint64_t>(std::count(block.begin(), block.end(), '\n'));
    return true;
}

long LineReader::readPiece(char* buf, std::size_t bufferSize) {
    std::string_view piece;
    if (!nextPiece(piece, bufferSize)) {
        if (bufferSize) buf[0] = 0;
        return -1;
    }
    std::memcpy(buf, piece.data(), piece.size());
    buf[piece.size()] = 0;
    return static_cast<long>(piece.size());
}

int LineReader::getChar() {
    int c;
    if (pushed_ >= 0) {
        c = pushed_;
        pushed_ = -1;
    } else {
        if (pos_ == end_ && !fill()) return EOF;
        c = static_cast<unsigned char>(buf_[pos_++]);
    }
    lines_ += c == '\n';
    return c;
}

void LineReader::ungetChar(int c) {
    if (c == EOF) return;
    pushed_ = c & 0xFF;
    if (pushed_ == '\n' && lines_ > 0) --lines_;  // unread again
}

bool LineReader::rewind() {
    pushed_ = -1;
    resetLines();
    if (memory_) {
        pos_ = 0;
        return true;
    }
    // A file's first bytes still buffered (a kind sniffed, then listed) are not read again.
    return seek(0);
}

bool LineReader::seek(long offset) {
    if (offset < 0) return false;
    pushed_ = -1;
    if (memory_) {
        if (mode_ != Mode::Raw || static_cast<std::size_t>(offset) > end_) return false;
        pos_ = static_cast<std::size_t>(offset);
        resetLines();
        return true;
    }
    if (fd_ < 0) return false;
    if (bufMapsFile_ && offset >= bufStart_ && offset <= bufStart_ + static_cast<long>(end_)) {
        pos_ = static_cast<std::size_t>(offset - bufStart_);  // already buffered
        resetLines();
        return true;
    }
    if (::lseek(fd_, offset, SEEK_SET) != offset) return false;
    pos_ = end_ = 0;
    bufStart_ = offset;
    bufMapsFile_ = true;
    heldCr_ = false;
    atEof_ = false;
    resetLines();
    return true;
}

std::size_t LineReader::readBytes(void* dest, std::size_t n) {
    char* out = static_cast<char*>(dest);
    std::size_t got = 0;
    if (n && pushed_ >= 0) {
        out[got++] = static_cast<char>(pushed_);
        pushed_ = -1;
    }
    // Whole buffered runs at a time: pictures are read this way in one piece.
    while (got < n) {
        if (pos_ == end_ && !fill()) break;
        std::size_t take = std::min(n - got, end_ - pos_);
        std::memcpy(out + got, buf_.get() + pos_, take);
        pos_ += take;
        got += take;
    }
    return got;
}

}  // namespace tarv

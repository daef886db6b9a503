#pragma once
// Buffered reading of library files the way the Windows C runtime reads them:
// pieces of at most (buffer size - 1) bytes ending after a line feed, single
// characters with one character of push-back, and rewinding. In text mode a
// carriage return directly before a line feed is dropped, so that piece
// lengths match what a Windows program in text mode sees.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace tarv {

// Progress and cancelling of a long reading job (listing a large library),
// shared between the thread that reads and the one that shows the progress.
struct ReadControl {
    std::atomic<bool> cancel{false};         // raised: every read of the job ends
    std::atomic<uint64_t> bytesRead{0};      // file bytes read so far by the job
};

// While a scope lives, every LineReader reading a file on this thread adds
// what it reads to control->bytesRead and, once control->cancel is raised,
// finds the end of its input at its next refill. So a reader or lister
// needs no change to be cancellable: it sees a shorter file and ends. The
// scopes nest; null stops counting for the scope's life.
class ReadControlScope {
public:
    explicit ReadControlScope(ReadControl* control);
    ~ReadControlScope();
    ReadControlScope(const ReadControlScope&) = delete;
    ReadControlScope& operator=(const ReadControlScope&) = delete;

private:
    ReadControl* previous_;
};

// Opens path read-only (binary) when it is a regular file, without blocking
// on a named pipe; the descriptor, or -1. Realised per platform in
// LineReaderPosix.cpp and LineReaderWin32.cpp.
int openRegularFile(const std::string& path);
// Why path does not open as a regular file, in plain English: the system's
// reason ("No such file or directory", "Permission denied"), "it is a
// folder" or "it is not a regular file".
std::string openFailure(const std::string& path);

// The first bytes of the lines a lister cares for (see skipPiecesExcept).
struct FirstBytes {
    explicit FirstBytes(std::string_view bytes) {
        for (char c : bytes) marked[static_cast<unsigned char>(c)] = true;
    }
    bool marked[256] = {};
};

class LineReader {
public:
    enum class Mode { Text, Raw };

    LineReader() = default;
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // Opens a regular file; false when it cannot be opened for reading or
    // is anything else (a directory, a named pipe, a device), at once.
    bool open(const std::string& path, Mode mode);
    // Reads from memory instead of a file (tests, extracted archive entries).
    void openMemory(std::string data, Mode mode);
    bool isOpen() const { return fd_ >= 0 || memory_; }
    void close();
    Mode mode() const { return mode_; }
    void setMode(Mode mode) {
        mode_ = mode;
        bufMapsFile_ = false;  // what is buffered was read in the old mode
    }

    // Like fgets with a buffer of bufferSize bytes: at most bufferSize - 1
    // bytes, up to and including a line feed. The view stays valid until the
    // next call on this reader. Returns false at end of input with nothing read.
    bool nextPiece(std::string_view& piece, std::size_t bufferSize);
    // Passes over the pieces that nextPiece(bufferSize) would return whose
    // first byte is not in wanted, counting their lines, and stops before the
    // first piece whose first byte is (nextPiece then returns that piece).
    // A lister that cares for a few kinds of line so reads only those, at
    // the speed of a scan for line feeds. False at the end of input.
    bool skipPiecesExcept(const FirstBytes& wanted, std::size_t bufferSize);
    // Whatever is buffered next, up to maxBytes, whatever lines it spans: for
    // readers that scan the bytes themselves. The view stays valid until the
    // next call on this reader. Returns false at end of input.
    bool nextBlock(std::string_view& block, std::size_t maxBytes);
    // The same piece copied into buf (bufferSize bytes, zero-terminated).
    // Returns the number of bytes read, or -1 at end of input.
    long readPiece(char* buf, std::size_t bufferSize);

    // One character (0..255) or EOF.
    int getChar();
    // Pushes one character back (the next getChar returns it).
    void ungetChar(int c);

    // Back to the start of the input; false when that is impossible.
    bool rewind();
    // Raw byte offset positioning. Line numbers count from the position
    // sought. A file in text mode may be sought too, to a line start that a
    // raw reading of it found (tell): a CR LF pair is dropped from there on
    // as from the start; text read from memory cannot be sought. A place
    // within what is buffered costs no read while the buffer still holds the
    // file's bytes as they stand (in text mode: until a CR LF was met).
    bool seek(long offset);
    // The raw byte offset of the next unread byte, for a file or memory read
    // in Raw mode; kNoOffset in text mode, where offsets are not the file's.
    static constexpr uint64_t kNoOffset = ~uint64_t(0);
    uint64_t tell() const {  // inline: listers ask for it at every line
        if (mode_ != Mode::Raw) return kNoOffset;
        const uint64_t behind = pushed_ >= 0 ? 1 : 0;  // a pushed-back byte is unread
        if (memory_) return pos_ >= behind ? pos_ - behind : kNoOffset;
        if (fd_ < 0 || !bufMapsFile_) return kNoOffset;
        const uint64_t at = static_cast<uint64_t>(bufStart_) + pos_;
        return at >= behind ? at - behind : kNoOffset;
    }

    // The 1-based number of the line the next unread byte lies in: one more
    // than the line feeds read by pieces, blocks and characters since the
    // input was opened, rewound or sought (a pushed-back character counts
    // as unread; readBytes, for binary data, counts none).
    uint64_t lineNumber() const { return 1 + lines_; }
    // The line a piece just read lies in: lineNumber(), less one when the
    // piece ended with its line feed.
    uint64_t lineOfPiece(std::string_view piece) {
        const uint64_t n = lineNumber();
        return !piece.empty() && piece.back() == '\n' && n > 1 ? n - 1 : n;
    }
    // Reads up to n raw bytes; returns the count read.
    std::size_t readBytes(void* dest, std::size_t n);

private:
    bool fill();  // appends more data after end_; false at end of input
    void takePushed();  // puts a pushed-back character in front of what is buffered
    // Grows the buffer to at least n bytes, keeping its contents. The bytes
    // are not cleared: only what is read into them is ever touched.
    void reserve(std::size_t n);

    int fd_ = -1;
    bool memory_ = false;
    Mode mode_ = Mode::Text;
    std::unique_ptr<char[]> buf_;
    std::size_t capacity_ = 0;
    // Raw files: the file offset of buf_[0], so that a seek into what is
    // already buffered costs no read (the font is read by many small seeks).
    long bufStart_ = 0;
    bool bufMapsFile_ = false;
    std::size_t pos_ = 0;  // next unread byte
    std::size_t end_ = 0;  // end of valid bytes
    bool heldCr_ = false;  // a CR at a chunk end, awaiting the next byte (text mode)
    bool atEof_ = false;
    int pushed_ = -1;
    char pushedBlock_ = 0;
    uint64_t lines_ = 0;  // line feeds read
    void resetLines();
};

}  // namespace tarv

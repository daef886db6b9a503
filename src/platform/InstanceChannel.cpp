/*
 * Carries one file path from a second start to the running viewer over a Unix stream socket. The
 * sender connects without blocking, writes one encoded message and waits for "ok\n". The listener
 * accepts one connection, checks that the peer runs as the same uid, and passes its growing buffer
 * to decodeHandOver until that reports a whole message or a bad one. Every wait in an exchange
 * shares a single deadline taken at its start, so a slow peer cannot stretch the total time. Fd
 * closes descriptors on every early return, and listenForHandOver releases its descriptor to the
 * caller.
 */
#include "platform/InstanceChannel.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tarv::platform {

namespace {

// The trailing space belongs to the prefix; decodeHandOver compares all of it, space included.
constexpr const char* kMagic = "TARVLIBVIEW1 ";

// The socket address of folder's hand-over socket; false when the path does
// not fit into sun_path.
bool socketAddress(const std::string& folder, const std::string& lockName, sockaddr_un& address) {
    const std::string path = folder + "/" + instanceSocketName(lockName);
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // The copy needs room for the terminating NUL too, so a path exactly as long as sun_path is
    // refused.
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Owns one descriptor and closes it when it leaves scope; copying is deleted so it is closed only
// once, and release hands it over uncloseted.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

using Clock = std::chrono::steady_clock;

// Waits until fd is ready for events or the deadline passes.
bool waitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        // The remaining time is worked out again on each pass, so a retry after EINTR waits only
        // for what is left of the deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left));
        if (r > 0) return true;
        // A zero result (poll timed out) loops back, where the remaining time is then zero or
        // below, so false is returned.
        if (r < 0 && errno != EINTR) return false;
    }
}

// Sends until every byte is out. MSG_NOSIGNAL turns a write to a closed peer into an error instead
// of SIGPIPE, and EAGAIN on the non-blocking socket waits for POLLOUT within the deadline.
bool writeAll(int fd, const std::string& bytes, Clock::time_point deadline) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!waitFor(fd, POLLOUT, deadline)) return false;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string encodeHandOver(const std::string& file) {
    // The length counts bytes, not characters: "/tmp/x" gives "TARVLIBVIEW1 6\n/tmp/x".
    return kMagic + std::to_string(file.size()) + "\n" + file;
}

int decodeHandOver(const std::string& bytes, std::string& file) {
    const std::size_t magic = std::strlen(kMagic);
    // Partial buffers arrive here, so only the bytes received so far are checked against the
    // magic; an empty buffer or "TARV" still passes.
    const std::size_t prefix = std::min(bytes.size(), magic);
    if (bytes.compare(0, prefix, kMagic, prefix) != 0) return -1;
    if (bytes.size() <= magic) return 0;
    std::size_t length = 0, p = magic;
    for (; p < bytes.size() && bytes[p] >= '0' && bytes[p] <= '9'; ++p) {
        length = length * 10 + static_cast<std::size_t>(bytes[p] - '0');
        // Checked after each digit, so the sum cannot overflow and a too-long length is refused
        // before its line feed arrives.
        if (length > kMaxHandOverPath) return -1;
    }
    // Digits only so far: up to five of them may still be waiting for the line feed, while a sixth
    // (possible only with leading zeros) is refused; "TARVLIBVIEW1 00000" gives 0, "TARVLIBVIEW1
    // 000000" gives -1.
    if (p == bytes.size()) return p - magic > 5 ? -1 : 0;
    // No digit at all, as in "TARVLIBVIEW1 x", or digits followed by anything but a line feed.
    if (p == magic || bytes[p] != '\n') return -1;
    const std::size_t start = p + 1;
    // With "TARVLIBVIEW1 3\n", the body "ab" gives 0, "abc" gives 1 with file "abc", and "abcd"
    // gives -1, because a connection carries exactly one message.
    if (bytes.size() < start + length) return 0;
    if (bytes.size() > start + length) return -1;
    file = bytes.substr(start, length);
    return 1;
}

bool sendHandOver(const std::string& folder, const std::string& lockName, const std::string& file, int timeoutMs) {
    sockaddr_un address;
    if (file.size() > kMaxHandOverPath || !socketAddress(folder, lockName, address)) return false;
    // Non-blocking so that connect, send and recv can all be bounded by the deadline below.
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0) return false;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // A socket file without a listener (an instance that crashed) refuses at once.
        if (errno != EINPROGRESS && errno != EAGAIN) return false;
        // A connect still in progress finishes when the socket becomes writable; SO_ERROR then
        // tells whether it succeeded.
        if (!waitFor(fd.get(), POLLOUT, deadline)) return false;
        int error = 0;
        socklen_t size = sizeof error;
        if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) return false;
    }
    if (!writeAll(fd.get(), encodeHandOver(file), deadline)) return false;
    std::string answer;
    char buf[8];
    // Reads until three bytes have come or the peer closes; a close before three bytes leaves
    // answer short, and the comparison below fails.
    while (answer.size() < 3) {
        if (!waitFor(fd.get(), POLLIN, deadline)) return false;
        const ssize_t n = ::recv(fd.get(), buf, sizeof buf, 0);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) continue;
            return false;
        }
        answer.append(buf, static_cast<std::size_t>(n));
    }
    return answer.compare(0, 3, "ok\n") == 0;
}

int listenForHandOver(const std::string& folder, const std::string& lockName) {
    sockaddr_un address;
    if (!socketAddress(folder, lockName, address)) return -1;
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0) return -1;
    // The lock is ours: a socket file still there is from an instance that ended.
    ::unlink(address.sun_path);
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return -1;
    ::chmod(address.sun_path, 0600);
    // The descriptor is created non-blocking, so a caller polling it must accept only when it is
    // readable.
    if (::listen(fd.get(), 4) != 0) return -1;
    // Released so the Fd destructor does not close it; the caller now owns it.
    return fd.release();
}

bool receiveHandOver(int listening, uid_t uid, int timeoutMs, std::string& file) {
    // On the non-blocking listener this fails at once when no connection is waiting. The accepted
    // socket is non-blocking as well, so every read below goes through waitFor.
    Fd fd(::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (fd.get() < 0) return false;
    // Only the user's own programs may hand the viewer a file.
    ucred peer{};
    socklen_t size = sizeof peer;
    // SO_PEERCRED reports the connecting process's credentials; any other uid is dropped without
    // an answer.
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != uid) return false;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string bytes;
    char buf[1024];
    for (;;) {
        // Decoding runs before the first recv; an empty buffer yields 0, so the loop first waits
        // for data. It leaves only on a whole message, a refused one, a close or the deadline.
        const int state = decodeHandOver(bytes, file);
        if (state < 0) return false;
        if (state > 0) break;
        if (!waitFor(fd.get(), POLLIN, deadline)) return false;
        const ssize_t n = ::recv(fd.get(), buf, sizeof buf, 0);
        if (n == 0) return false;
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) continue;
            return false;
        }
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    // The result of sending the answer is not checked: the file counts as received here whether or
    // not the sender sees "ok\n".
    writeAll(fd.get(), "ok\n", deadline);
    return true;
}

}  // namespace tarv::platform

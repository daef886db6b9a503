#include "online/TlsConnection.h"
#include "online/ResolveHost.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/opensslv.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <memory>
#include <mutex>
#include <type_traits>

#include "base/LineReader.h"

namespace tarv {

namespace {

// OpenSSL is loaded when the first connection is made, not when the program
// starts: mapping and relocating libssl and libcrypto costs every start of
// the viewer and of tarvlib several milliseconds, and most never go online.
// The entries keep the headers' own types; macros over SSL_ctrl and
// SSL_CTX_ctrl are written out where they are used.
struct OpenSsl {
    decltype(&::RAND_status) randStatus;
    decltype(&::RAND_poll) randPoll;
    decltype(&::TLS_client_method) clientMethod;
    decltype(&::SSL_CTX_new) ctxNew;
    decltype(&::SSL_CTX_free) ctxFree;
    decltype(&::SSL_CTX_ctrl) ctxCtrl;
    decltype(&::SSL_CTX_set_verify) ctxSetVerify;
    decltype(&::SSL_CTX_set_options) ctxSetOptions;
    decltype(&::SSL_CTX_set_default_verify_paths) ctxDefaultVerifyPaths;
    decltype(&::SSL_CTX_load_verify_locations) ctxLoadVerifyLocations;
    decltype(&::SSL_new) sslNew;
    decltype(&::SSL_free) sslFree;
    decltype(&::SSL_ctrl) sslCtrl;
    decltype(&::SSL_get0_param) get0Param;
    decltype(&::X509_VERIFY_PARAM_set1_ip_asc) paramSet1IpAsc;
    decltype(&::SSL_set1_host) set1Host;
    decltype(&::SSL_set_fd) setFd;
    decltype(&::SSL_connect) connect;
    decltype(&::SSL_get_error) getError;
    decltype(&::SSL_get_verify_result) getVerifyResult;
    decltype(&::X509_verify_cert_error_string) verifyErrorString;
    decltype(&::SSL_write) write;
    decltype(&::SSL_read) read;
    decltype(&::SSL_shutdown) shutdown;
};

#define TARV_STRINGIFY2(x) #x
#define TARV_STRINGIFY(x) TARV_STRINGIFY2(x)

// The library the program was built against (by its versioned name, as the
// dynamic linker would have found it); null when it cannot be loaded or
// lacks an entry.
const OpenSsl* loadOpenSsl() {
    void* lib = dlopen("libssl.so." TARV_STRINGIFY(OPENSSL_SHLIB_VERSION), RTLD_NOW | RTLD_LOCAL);
    if (!lib) return nullptr;
    static OpenSsl api;
    bool complete = true;
    // dlsym on libssl's handle also finds libcrypto's entries, its dependency.
    auto take = [&](auto& entry, const char* name) {
        entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(dlsym(lib, name));
        complete = complete && entry != nullptr;
    };
    take(api.randStatus, "RAND_status");
    take(api.randPoll, "RAND_poll");
    take(api.clientMethod, "TLS_client_method");
    take(api.ctxNew, "SSL_CTX_new");
    take(api.ctxFree, "SSL_CTX_free");
    take(api.ctxCtrl, "SSL_CTX_ctrl");
    take(api.ctxSetVerify, "SSL_CTX_set_verify");
    take(api.ctxSetOptions, "SSL_CTX_set_options");
    take(api.ctxDefaultVerifyPaths, "SSL_CTX_set_default_verify_paths");
    take(api.ctxLoadVerifyLocations, "SSL_CTX_load_verify_locations");
    take(api.sslNew, "SSL_new");
    take(api.sslFree, "SSL_free");
    take(api.sslCtrl, "SSL_ctrl");
    take(api.get0Param, "SSL_get0_param");
    take(api.paramSet1IpAsc, "X509_VERIFY_PARAM_set1_ip_asc");
    take(api.set1Host, "SSL_set1_host");
    take(api.setFd, "SSL_set_fd");
    take(api.connect, "SSL_connect");
    take(api.getError, "SSL_get_error");
    take(api.getVerifyResult, "SSL_get_verify_result");
    take(api.verifyErrorString, "X509_verify_cert_error_string");
    take(api.write, "SSL_write");
    take(api.read, "SSL_read");
    take(api.shutdown, "SSL_shutdown");
    // The library stays loaded for the life of the process, as a linked one would.
    return complete ? &api : nullptr;
}

const OpenSsl* openSsl() {
    static const OpenSsl* const api = loadOpenSsl();  // thread-safe, once
    return api;
}

// Slices of a wait, so that a cancel is seen within this many milliseconds.
constexpr int kSliceMs = 50;

bool isIpLiteral(const std::string& host) {
    unsigned char buf[16];
    return inet_pton(AF_INET, host.c_str(), buf) == 1 || inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

enum class Wait { Ready, TimedOut, Failed };

// Waits for fd to become ready for events, in slices, at most timeoutMs and
// never past deadline; Failed on a cancel or a poll error.
Wait pollReady(int fd, short events, int timeoutMs, SteadyTime deadline,
               const std::atomic<bool>* cancel) {
    SteadyTime end = std::min(std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs),
                              deadline);
    for (;;) {
        if (cancel && cancel->load()) return Wait::Failed;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        end - std::chrono::steady_clock::now()).count();
        if (left <= 0) return Wait::TimedOut;
        pollfd p{fd, events, 0};
        int r = ::poll(&p, 1, static_cast<int>(left < kSliceMs ? left : kSliceMs));
        if (r > 0) return Wait::Ready;
        if (r < 0 && errno != EINTR) return Wait::Failed;
    }
}

int connectSocket(const addrinfo* a, int timeoutMs, SteadyTime deadline,
                  const std::atomic<bool>* cancel, int& fd, bool& timedOut) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) return -6;
    if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) return 0;
    Wait w = errno == EINPROGRESS ? pollReady(fd, POLLOUT, timeoutMs, deadline, cancel) : Wait::Failed;
    timedOut = timedOut || w == Wait::TimedOut;
    if (w == Wait::Ready) {
        int err = 0;
        socklen_t len = sizeof err;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0) return 0;
    }
    ::close(fd);
    fd = -1;
    return -7;
}

}  // namespace

int servicesHttpsPort() {
    if (const servent* s = ::getservbyname("https", "tcp")) return ntohs(static_cast<uint16_t>(s->s_port));
    return 0;
}

struct TlsConnection::Impl {
    ~Impl() { close(); }
    int open(const std::string& host, int port, const OnlineSettings& settings,
             const FetchControl& control, SteadyTime deadline);
    bool send(const std::string& bytes);
    int receive(char* buffer, int size);
    bool cancelled() const;
    // Waits until the socket is readable (or writable); false on time-out or cancel.
    bool wait(bool forWrite);
    // Asks OpenSSL whether the peer's certificate verified; when it did not,
    // keeps the reason and returns true.
    bool noteVerifyResult();
    void close();

    int fd_ = -1;
    const OpenSsl* ssl = nullptr;  // set by open before any TLS object exists
    SSL_CTX* ctx_ = nullptr;
    SSL* ssl_ = nullptr;
    int timeoutMs_ = 15000;
    SteadyTime deadline_ = SteadyTime::max();
    const std::atomic<bool>* cancel_ = nullptr;
    bool timedOut_ = false;
    std::string certificateError_;
};

TlsConnection::TlsConnection() : impl_(std::make_unique<Impl>()) {}
TlsConnection::~TlsConnection() = default;

int TlsConnection::open(const std::string& host, int port, const OnlineSettings& settings,
                        const FetchControl& control, SteadyTime deadline) {
    return impl_->open(host, port, settings, control, deadline);
}
bool TlsConnection::send(const std::string& bytes) { return impl_->send(bytes); }
int TlsConnection::receive(char* buffer, int size) { return impl_->receive(buffer, size); }
bool TlsConnection::timedOut() const { return impl_->timedOut_; }
const std::string& TlsConnection::certificateError() const { return impl_->certificateError_; }


void TlsConnection::Impl::close() {
    if (ssl_) {
        if (fd_ >= 0) ssl->shutdown(ssl_);  // one attempt; the socket is non-blocking
        ssl->sslFree(ssl_);
        ssl_ = nullptr;
    }
    if (ctx_) {
        ssl->ctxFree(ctx_);
        ctx_ = nullptr;
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

bool TlsConnection::Impl::cancelled() const { return cancel_ && cancel_->load(); }

bool TlsConnection::Impl::wait(bool forWrite) {
    Wait w = pollReady(fd_, forWrite ? POLLOUT : POLLIN, timeoutMs_, deadline_, cancel_);
    if (w == Wait::TimedOut) timedOut_ = true;
    return w == Wait::Ready;
}

int TlsConnection::Impl::open(const std::string& host, int port, const OnlineSettings& settings,
                              const FetchControl& control, SteadyTime deadline) {
    close();
    timeoutMs_ = settings.timeoutMs > 0 ? settings.timeoutMs : 15000;
    deadline_ = deadline;
    cancel_ = control.cancel;
    timedOut_ = false;
    certificateError_.clear();
    static std::once_flag once;
    // A peer that closes early must end a write with an error, not the process.
    std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
    ssl = openSsl();
    if (!ssl) return -4;  // no TLS library: as a context that cannot be made
    // OpenSSL seeds itself from the system; without entropy there is no safe TLS.
    if (ssl->randStatus() != 1) {
        ssl->randPoll();
        if (ssl->randStatus() != 1) return -2;
    }

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    std::string service = std::to_string(port);
    if (resolveHost(host, service, hints, timeoutMs_, deadline_, cancel_, &found, timedOut_) != 0) return -3;
    std::unique_ptr<addrinfo, void (*)(addrinfo*)> addresses(found, freeaddrinfo);

    ctx_ = ssl->ctxNew(ssl->clientMethod());
    if (!ctx_) return -4;
    // SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION)
    ssl->ctxCtrl(ctx_, SSL_CTRL_SET_MIN_PROTO_VERSION, TLS1_2_VERSION, nullptr);
    ssl->ctxSetVerify(ctx_, SSL_VERIFY_PEER, nullptr);
    // HTTP/1.0 ends the body by closing; the archive check finds a cut-off archive.
    ssl->ctxSetOptions(ctx_, SSL_OP_IGNORE_UNEXPECTED_EOF);
    ssl->ctxCtrl(ctx_, SSL_CTRL_MODE, SSL_MODE_AUTO_RETRY, nullptr);  // SSL_CTX_set_mode
    // A CA file that is no regular file (a named pipe) would hang the load
    // before any deadline: refused as a file that does not open.
    if (!settings.caFile.empty()) {
        const int fd = openRegularFile(settings.caFile);
        if (fd < 0) return -4;
        ::close(fd);
    }
    int trusted = settings.caFile.empty()
                      ? ssl->ctxDefaultVerifyPaths(ctx_)
                      : ssl->ctxLoadVerifyLocations(ctx_, settings.caFile.c_str(), nullptr);
    if (trusted != 1) return -4;
    ssl_ = ssl->sslNew(ctx_);
    if (!ssl_) return -5;
    if (isIpLiteral(host)) {
        if (ssl->paramSet1IpAsc(ssl->get0Param(ssl_), host.c_str()) != 1) return -5;
    } else {
        if (ssl->set1Host(ssl_, host.c_str()) != 1) return -5;
        // SSL_set_tlsext_host_name(ssl_, host)
        if (ssl->sslCtrl(ssl_, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
                         const_cast<char*>(host.c_str())) != 1)
            return -5;
    }

    int result = -7;
    for (const addrinfo* a = found; a; a = a->ai_next) {
        if (cancelled()) return -7;
        if (std::chrono::steady_clock::now() >= deadline_) {
            timedOut_ = true;
            return -7;
        }
        result = connectSocket(a, timeoutMs_, deadline_, cancel_, fd_, timedOut_);
        if (result == 0) break;
    }
    if (result != 0) return result;
    if (ssl->setFd(ssl_, fd_) != 1) return -8;
    for (;;) {
        int r = ssl->connect(ssl_);
        if (r == 1) break;
        int e = ssl->getError(ssl_, r);
        if (e == SSL_ERROR_WANT_READ && wait(false)) continue;
        if (e == SSL_ERROR_WANT_WRITE && wait(true)) continue;
        noteVerifyResult();
        return -9;
    }
    if (noteVerifyResult()) return -9;
    return 0;
}

bool TlsConnection::Impl::noteVerifyResult() {
    long v = ssl->getVerifyResult(ssl_);
    // X509_V_OK until a certificate chain was looked at and refused.
    if (v == X509_V_OK) return false;
    certificateError_ = ssl->verifyErrorString(v);
    return true;
}

bool TlsConnection::Impl::send(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        int r = ssl->write(ssl_, bytes.data() + done, static_cast<int>(bytes.size() - done));
        if (r > 0) {
            done += static_cast<std::size_t>(r);
            continue;
        }
        int e = ssl->getError(ssl_, r);
        if (e == SSL_ERROR_WANT_READ && wait(false)) continue;
        if (e == SSL_ERROR_WANT_WRITE && wait(true)) continue;
        return false;
    }
    return true;
}

int TlsConnection::Impl::receive(char* buffer, int size) {
    for (;;) {
        if (cancelled()) return -1;
        // A server that never makes a read wait still meets the deadline.
        if (std::chrono::steady_clock::now() >= deadline_) {
            timedOut_ = true;
            return -1;
        }
        int r = ssl->read(ssl_, buffer, size);
        if (r > 0) return r;
        int e = ssl->getError(ssl_, r);
        if (e == SSL_ERROR_ZERO_RETURN) return 0;
        if (e == SSL_ERROR_WANT_READ && wait(false)) continue;
        if (e == SSL_ERROR_WANT_WRITE && wait(true)) continue;
        return -1;
    }
}

}  // namespace tarv

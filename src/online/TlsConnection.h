#pragma once
// One TLS connection over a TCP socket: the peer's certificate is verified
// against the system trust store (or a given CA bundle), its name is
// checked against the host, the host is sent as SNI, and nothing older than
// TLS 1.2 is spoken. Every wait is bounded by a time-out without progress
// and by the request's deadline, and ends at once when the cancel flag is
// raised. Realised with OpenSSL (TlsConnection.cpp) and with Schannel on
// Windows (TlsConnectionWin32.cpp).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "online/OnlineSettings.h"

namespace tarv {

using SteadyTime = std::chrono::steady_clock::time_point;

// What the caller of a request can see and do while it runs (from another thread).
struct FetchControl {
    const std::atomic<bool>* cancel = nullptr;  // raised: the request ends at once
    // Bytes of the answer received so far and its announced total
    // (Content-Length), 0 while that is unknown.
    std::function<void(uint64_t received, uint64_t total)> progress;
};

// The port the system's services database gives "https" over "tcp"; 0
// when it has none.
int servicesHttpsPort();

class TlsConnection {
public:
    TlsConnection();
    ~TlsConnection();
    TlsConnection(const TlsConnection&) = delete;
    TlsConnection& operator=(const TlsConnection&) = delete;

    // Connects and shakes hands: 0, or -2 (no entropy), -3 (name look-up),
    // -4 (TLS context or CA bundle), -5 (TLS object), -6 (socket),
    // -7 (TCP connection), -8 (attaching the socket) or -9 (handshake,
    // including a certificate that does not verify: certificateError() then
    // says why). No wait of this connection goes past deadline.
    int open(const std::string& host, int port, const OnlineSettings& settings,
             const FetchControl& control, SteadyTime deadline);
    // True when every byte was sent.
    bool send(const std::string& bytes);
    // Bytes received (> 0), 0 at the end of the stream, < 0 on an error, a
    // time-out or a cancel.
    int receive(char* buffer, int size);

    // True once a wait ended because the time-out without progress or the
    // deadline passed.
    bool timedOut() const;
    // The TLS library's reason when the peer's certificate did not verify;
    // empty otherwise.
    const std::string& certificateError() const;

private:
    struct Impl;  // the transport's own state
    std::unique_ptr<Impl> impl_;
};

}  // namespace tarv

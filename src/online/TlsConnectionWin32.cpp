// One TLS connection on Windows: Winsock for the socket, Schannel (SSPI)
// for TLS 1.2 and newer. Schannel is told to leave the certificate to us
// (manual validation) so that the same rules hold as with OpenSSL: the
// chain is built by the system (CertGetCertificateChain) and must end in a
// root of the system store, or, with a CA file, in one of that file's
// certificates; the SSL policy checks the host name. Every wait is a
// select() in short slices, so a cancel ends it at once.
#include "online/TlsConnection.h"
#include "online/ResolveHost.h"

#include "base/FileSystem.h"

#define SECURITY_WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <schannel.h>
#include <security.h>
#include <wincrypt.h>
#include <io.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <cstdio>
#include <iterator>
#include <mutex>
#include <vector>

#include "base/LineReader.h"

namespace tarv {

namespace {

// Slices of a wait, so that a cancel is seen within this many milliseconds.
constexpr int kSliceMs = 50;
// Largest TLS record with its header and trailer; more unread bytes than
// this without a whole record is a broken peer.
constexpr std::size_t kMaxRecordBytes = 16384 + 2048;

bool networkStarted() {
    static bool started = false;
    static std::once_flag once;
    std::call_once(once, [] {
        WSADATA data;
        started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    });
    return started;
}

std::wstring widen(const std::string& text) {
    if (text.empty() || text.size() > INT_MAX) return std::wstring();
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

// Waits until s is ready (readable, or writable with forWrite), in slices,
// at most timeoutMs and never past deadline; false on time-out (timedOut
// then set), cancel or a socket error.
bool selectReady(SOCKET s, bool forWrite, int timeoutMs, SteadyTime deadline, const std::atomic<bool>* cancel,
                 bool& timedOut) {
    const SteadyTime end =
        std::min(std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs), deadline);
    for (;;) {
        if (cancel && cancel->load()) return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) {
            timedOut = true;
            return false;
        }
        fd_set ready, failed;
        FD_ZERO(&ready);
        FD_ZERO(&failed);
        FD_SET(s, &ready);
        FD_SET(s, &failed);
        timeval tv{0, static_cast<long>(std::min<long long>(left, kSliceMs)) * 1000};
        int r = ::select(0, forWrite ? nullptr : &ready, forWrite ? &ready : nullptr, &failed, &tv);
        if (r == SOCKET_ERROR) return false;
        if (r > 0) return !FD_ISSET(s, &failed) || FD_ISSET(s, &ready);
    }
}

int connectSocket(const addrinfo* a, int timeoutMs, SteadyTime deadline, const std::atomic<bool>* cancel,
                  SOCKET& s, bool& timedOut) {
    s = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
    if (s == INVALID_SOCKET) return -6;
    SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    u_long nonBlocking = 1;
    ioctlsocket(s, FIONBIO, &nonBlocking);
    if (::connect(s, a->ai_addr, static_cast<int>(a->ai_addrlen)) == 0) return 0;
    if (WSAGetLastError() == WSAEWOULDBLOCK && selectReady(s, true, timeoutMs, deadline, cancel, timedOut)) {
        int err = 0;
        int len = sizeof err;
        if (::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&err), &len) == 0 && err == 0) return 0;
    }
    ::closesocket(s);
    s = INVALID_SOCKET;
    return -7;
}

// The certificates of a PEM file in a memory store; none when the file
// cannot be read or holds no certificate.
HCERTSTORE loadPemStore(const std::string& path) {
    // Only a regular file: a named pipe would block before any deadline.
    const int fd = openRegularFile(path);
    if (fd < 0) return nullptr;
    ::_close(fd);
    std::FILE* in = openFile(path, "rb");
    if (!in) return nullptr;
    std::string text;
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;) text.append(chunk, n);
    std::fclose(in);
    HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, CERT_STORE_CREATE_NEW_FLAG, nullptr);
    if (!store) return nullptr;
    static const char kBegin[] = "-----BEGIN CERTIFICATE-----";
    static const char kEnd[] = "-----END CERTIFICATE-----";
    int count = 0;
    for (std::size_t at = text.find(kBegin); at != std::string::npos; at = text.find(kBegin, at + 1)) {
        std::size_t end = text.find(kEnd, at);
        if (end == std::string::npos) break;
        end += sizeof kEnd - 1;
        const std::string block = text.substr(at, end - at);
        DWORD size = 0;
        if (!CryptStringToBinaryA(block.c_str(), static_cast<DWORD>(block.size()), CRYPT_STRING_BASE64HEADER,
                                  nullptr, &size, nullptr, nullptr))
            continue;
        std::vector<BYTE> der(size);
        if (CryptStringToBinaryA(block.c_str(), static_cast<DWORD>(block.size()), CRYPT_STRING_BASE64HEADER,
                                 der.data(), &size, nullptr, nullptr) &&
            CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der.data(), size, CERT_STORE_ADD_ALWAYS,
                                             nullptr))
            ++count;
    }
    if (count == 0) {
        CertCloseStore(store, 0);
        return nullptr;
    }
    return store;
}

// Why a chain is refused, in the words the OpenSSL build uses where they
// mean the same.
std::string chainProblem(DWORD status) {
    if (status & CERT_TRUST_IS_NOT_TIME_VALID) return "certificate has expired or is not yet valid";
    if (status & CERT_TRUST_IS_REVOKED) return "certificate revoked";
    if (status & CERT_TRUST_IS_UNTRUSTED_ROOT) return "self-signed certificate in certificate chain";
    if (status & CERT_TRUST_IS_PARTIAL_CHAIN) return "unable to get local issuer certificate";
    if (status & CERT_TRUST_IS_NOT_SIGNATURE_VALID) return "certificate signature failure";
    if (status & CERT_TRUST_IS_NOT_VALID_FOR_USAGE) return "unsupported certificate purpose";
    return "certificate verify failed";
}

std::string policyProblem(DWORD error) {
    switch (static_cast<HRESULT>(error)) {
    case CERT_E_CN_NO_MATCH: return "Hostname mismatch";
    case CERT_E_EXPIRED: return "certificate has expired";
    case CERT_E_UNTRUSTEDROOT: return "self-signed certificate in certificate chain";
    case CERT_E_CHAINING: return "unable to get local issuer certificate";
    default: return "certificate verify failed";
    }
}

// True when the peer's chain is trusted for a TLS server named host: built
// against the system store, or ending in a certificate of trusted (a CA
// file) when given. When it is not, reason says why.
bool verifyPeer(PCCERT_CONTEXT peer, const std::string& host, HCERTSTORE trusted, std::string& reason) {
    CERT_CHAIN_PARA para{};
    para.cbSize = sizeof para;
    LPSTR usage[] = {const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH)};
    para.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
    para.RequestedUsage.Usage.cUsageIdentifier = 1;
    para.RequestedUsage.Usage.rgpszUsageIdentifier = usage;
    PCCERT_CHAIN_CONTEXT chain = nullptr;
    // With a CA file its certificates join the search for issuers; the root
    // found must then be one of them (checked below).
    if (!CertGetCertificateChain(nullptr, peer, nullptr, trusted ? trusted : peer->hCertStore, &para, 0, nullptr,
                                 &chain)) {
        reason = "unable to get local issuer certificate";
        return false;
    }
    bool ok = chain->cChain > 0 && chain->rgpChain[0]->cElement > 0;
    // The chain's own verdict first: a policy implementation that forgets a
    // check must not let an untrusted or broken chain through.
    const DWORD allowed = trusted ? CERT_TRUST_IS_UNTRUSTED_ROOT : 0;
    ok = ok && (chain->TrustStatus.dwErrorStatus & ~allowed) == CERT_TRUST_NO_ERROR;
    if (!ok) reason = chainProblem(chain->TrustStatus.dwErrorStatus & ~allowed);
    DWORD policyFlags = 0;
    if (ok && trusted) {
        const CERT_SIMPLE_CHAIN* simple = chain->rgpChain[0];
        PCCERT_CONTEXT root = simple->rgpElement[simple->cElement - 1]->pCertContext;
        PCCERT_CONTEXT match = CertFindCertificateInStore(trusted, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, root,
                                                          nullptr);
        ok = match != nullptr;
        if (match) CertFreeCertificateContext(match);
        else reason = "self-signed certificate in certificate chain";
        // The root is ours, not the system's: only that may be unknown.
        policyFlags = CERT_CHAIN_POLICY_ALLOW_UNKNOWN_CA_FLAG;
    }
    if (ok) {
        std::wstring name = widen(host);
        SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
        ssl.cbSize = sizeof ssl;
        ssl.dwAuthType = AUTHTYPE_SERVER;
        ssl.pwszServerName = name.data();
        CERT_CHAIN_POLICY_PARA policy{};
        policy.cbSize = sizeof policy;
        policy.dwFlags = policyFlags;
        policy.pvExtraPolicyPara = &ssl;
        CERT_CHAIN_POLICY_STATUS status{};
        status.cbSize = sizeof status;
        ok = CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policy, &status) &&
             status.dwError == 0;
        if (!ok) reason = policyProblem(status.dwError);
    }
    CertFreeCertificateChain(chain);
    return ok;
}

// Schannel's functions, from secur32.dll loaded on the first request: a
// program that never goes online does not pay for starting every security
// package of the system.
const SecurityFunctionTableW& sspi() {
    static SecurityFunctionTableW table = [] {
        SecurityFunctionTableW none{};
        HMODULE module = LoadLibraryExW(L"secur32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (!module) module = LoadLibraryW(L"secur32.dll");
        auto init = module ? reinterpret_cast<INIT_SECURITY_INTERFACE_W>(
                                 reinterpret_cast<void*>(GetProcAddress(module, "InitSecurityInterfaceW")))
                           : nullptr;
        const SecurityFunctionTableW* found = init ? init() : nullptr;
        return found ? *found : none;
    }();
    return table;
}

bool sspiAvailable() {
    const SecurityFunctionTableW& t = sspi();
    return t.AcquireCredentialsHandleW && t.InitializeSecurityContextW && t.DeleteSecurityContext &&
           t.FreeCredentialsHandle && t.ApplyControlToken && t.FreeContextBuffer && t.QueryContextAttributesW &&
           t.EncryptMessage && t.DecryptMessage;
}

}  // namespace

int servicesHttpsPort() {
    if (!networkStarted()) return 0;
    if (const servent* s = ::getservbyname("https", "tcp")) return ntohs(static_cast<u_short>(s->s_port));
    return 0;
}

struct TlsConnection::Impl {
    ~Impl() { close(); }
    int open(const std::string& host, int port, const OnlineSettings& settings, const FetchControl& control,
             SteadyTime deadline);
    bool send(const std::string& bytes);
    int receive(char* buffer, int size);
    bool cancelled() const { return cancel_ && cancel_->load(); }
    void close();

    bool sendRaw(const char* bytes, std::size_t count);
    // Appends what the socket has to incoming_; 1 read, 0 end of stream,
    // -1 error, time-out or cancel.
    int readMore();
    int handshake(const std::wstring& target);

    SOCKET socket_ = INVALID_SOCKET;
    CredHandle credentials_{};
    bool hasCredentials_ = false;
    CtxtHandle context_{};
    bool hasContext_ = false;
    SecPkgContext_StreamSizes sizes_{};
    std::vector<char> incoming_;   // received, not yet decrypted
    std::vector<char> plain_;      // decrypted, not yet handed out
    std::size_t plainAt_ = 0;
    bool ended_ = false;           // the peer closed the TLS session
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
    if (hasContext_) {
        if (socket_ != INVALID_SOCKET) {
            // One attempt at close_notify, as a courtesy to the peer.
            DWORD type = SCHANNEL_SHUTDOWN;
            SecBuffer token{sizeof type, SECBUFFER_TOKEN, &type};
            SecBufferDesc desc{SECBUFFER_VERSION, 1, &token};
            if (sspi().ApplyControlToken(&context_, &desc) == SEC_E_OK) {
                SecBuffer out{0, SECBUFFER_TOKEN, nullptr};
                SecBufferDesc outDesc{SECBUFFER_VERSION, 1, &out};
                DWORD attributes = 0;
                sspi().InitializeSecurityContextW(&credentials_, &context_, nullptr,
                                           ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT |
                                               ISC_REQ_CONFIDENTIALITY | ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM,
                                           0, 0, nullptr, 0, nullptr, &outDesc, &attributes, nullptr);
                if (out.pvBuffer) {
                    ::send(socket_, static_cast<const char*>(out.pvBuffer), static_cast<int>(out.cbBuffer), 0);
                    sspi().FreeContextBuffer(out.pvBuffer);
                }
            }
        }
        sspi().DeleteSecurityContext(&context_);
        hasContext_ = false;
    }
    if (hasCredentials_) {
        sspi().FreeCredentialsHandle(&credentials_);
        hasCredentials_ = false;
    }
    if (socket_ != INVALID_SOCKET) {
        ::closesocket(socket_);
        socket_ = INVALID_SOCKET;
    }
    incoming_.clear();
    plain_.clear();
    plainAt_ = 0;
    ended_ = false;
}

bool TlsConnection::Impl::sendRaw(const char* bytes, std::size_t count) {
    while (count > 0) {
        int chunk = static_cast<int>(std::min<std::size_t>(count, 1 << 20));
        int n = ::send(socket_, bytes, chunk, 0);
        if (n > 0) {
            bytes += n;
            count -= static_cast<std::size_t>(n);
            continue;
        }
        if (n == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK &&
            selectReady(socket_, true, timeoutMs_, deadline_, cancel_, timedOut_))
            continue;
        return false;
    }
    return true;
}

int TlsConnection::Impl::readMore() {
    char buffer[16384];
    for (;;) {
        if (cancelled()) return -1;
        // A server that trickles bytes still meets the deadline.
        if (std::chrono::steady_clock::now() >= deadline_) {
            timedOut_ = true;
            return -1;
        }
        int n = ::recv(socket_, buffer, sizeof buffer, 0);
        if (n > 0) {
            incoming_.insert(incoming_.end(), buffer, buffer + n);
            return 1;
        }
        if (n == 0) return 0;
        if (WSAGetLastError() == WSAEWOULDBLOCK &&
            selectReady(socket_, false, timeoutMs_, deadline_, cancel_, timedOut_))
            continue;
        return -1;
    }
}

int TlsConnection::Impl::handshake(const std::wstring& target) {
    const DWORD request = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY |
                          ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM | ISC_REQ_EXTENDED_ERROR;
    // An IP address is no server name to send.
    SEC_WCHAR* name = target.empty() ? nullptr : const_cast<SEC_WCHAR*>(target.c_str());
    bool first = true;
    for (;;) {
        SecBuffer in[2] = {{static_cast<unsigned long>(incoming_.size()), SECBUFFER_TOKEN,
                            incoming_.empty() ? nullptr : incoming_.data()},
                           {0, SECBUFFER_EMPTY, nullptr}};
        SecBufferDesc inDesc{SECBUFFER_VERSION, 2, in};
        SecBuffer out[1] = {{0, SECBUFFER_TOKEN, nullptr}};
        SecBufferDesc outDesc{SECBUFFER_VERSION, 1, out};
        DWORD attributes = 0;
        SECURITY_STATUS st = sspi().InitializeSecurityContextW(&credentials_, first ? nullptr : &context_, name, request, 0,
                                                        0, first ? nullptr : &inDesc, 0, first ? &context_ : nullptr,
                                                        &outDesc, &attributes, nullptr);
        if (first && (st == SEC_I_CONTINUE_NEEDED || st == SEC_E_OK)) hasContext_ = true;
        first = false;
        if (out[0].pvBuffer) {
            bool sent = out[0].cbBuffer == 0 ||
                        sendRaw(static_cast<const char*>(out[0].pvBuffer), out[0].cbBuffer);
            sspi().FreeContextBuffer(out[0].pvBuffer);
            if (!sent) return -9;
        }
        if (st == SEC_E_INCOMPLETE_MESSAGE) {
            if (incoming_.size() > kMaxRecordBytes * 4 || readMore() != 1) return -9;
            continue;
        }
        if (st != SEC_E_OK && st != SEC_I_CONTINUE_NEEDED) return -9;
        // What Schannel did not take belongs to the next step (or to the data).
        if (in[1].BufferType == SECBUFFER_EXTRA && in[1].cbBuffer > 0 && in[1].cbBuffer <= incoming_.size())
            incoming_.erase(incoming_.begin(), incoming_.end() - in[1].cbBuffer);
        else
            incoming_.clear();
        if (st == SEC_E_OK) return 0;
        if (incoming_.empty() && readMore() != 1) return -9;
    }
}

int TlsConnection::Impl::open(const std::string& host, int port, const OnlineSettings& settings,
                              const FetchControl& control, SteadyTime deadline) {
    close();
    timeoutMs_ = settings.timeoutMs > 0 ? settings.timeoutMs : 15000;
    deadline_ = deadline;
    cancel_ = control.cancel;
    timedOut_ = false;
    certificateError_.clear();
    if (!networkStarted()) return -2;
    if (!sspiAvailable()) return -4;

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (resolveHost(host, service, hints, timeoutMs_, deadline_, cancel_, &found, timedOut_) != 0) return -3;
    std::unique_ptr<addrinfo, void (WSAAPI*)(addrinfo*)> addresses(found, freeaddrinfo);
    // A numeric host is an address: checked as such, never sent as SNI.
    in6_addr probe;
    const bool ipLiteral = InetPtonA(AF_INET, host.c_str(), &probe) == 1 || InetPtonA(AF_INET6, host.c_str(), &probe) == 1;

    HCERTSTORE trusted = nullptr;
    if (!settings.caFile.empty()) {
        trusted = loadPemStore(settings.caFile);
        if (!trusted) return -4;
    }
    std::unique_ptr<void, BOOL (WINAPI*)(HCERTSTORE)> trustedGuard(trusted, [](HCERTSTORE s) {
        return s ? CertCloseStore(s, 0) : TRUE;
    });

    SCHANNEL_CRED cred{};
    cred.dwVersion = SCHANNEL_CRED_VERSION;
    cred.grbitEnabledProtocols = SP_PROT_TLS1_2_CLIENT | 0x00002000 /* SP_PROT_TLS1_3_CLIENT */;
    // The certificate is checked below, by the same rules on every system.
    cred.dwFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS | SCH_USE_STRONG_CRYPTO;
    SECURITY_STATUS st = sspi().AcquireCredentialsHandleW(nullptr, const_cast<SEC_WCHAR*>(UNISP_NAME_W),
                                                   SECPKG_CRED_OUTBOUND, nullptr, &cred, nullptr, nullptr,
                                                   &credentials_, nullptr);
    if (st != SEC_E_OK) {
        // Systems without TLS 1.3 in Schannel refuse the flag: TLS 1.2 alone.
        cred.grbitEnabledProtocols = SP_PROT_TLS1_2_CLIENT;
        st = sspi().AcquireCredentialsHandleW(nullptr, const_cast<SEC_WCHAR*>(UNISP_NAME_W), SECPKG_CRED_OUTBOUND, nullptr,
                                       &cred, nullptr, nullptr, &credentials_, nullptr);
        if (st != SEC_E_OK) return -4;
    }
    hasCredentials_ = true;

    int result = -7;
    for (const addrinfo* a = found; a; a = a->ai_next) {
        if (cancelled()) return -7;
        if (std::chrono::steady_clock::now() >= deadline_) {
            timedOut_ = true;
            return -7;
        }
        result = connectSocket(a, timeoutMs_, deadline_, cancel_, socket_, timedOut_);
        if (result == 0) break;
    }
    if (result != 0) return result;

    if (handshake(ipLiteral ? std::wstring() : widen(host)) != 0) return -9;
    PCCERT_CONTEXT peer = nullptr;
    if (sspi().QueryContextAttributesW(&context_, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &peer) != SEC_E_OK || !peer) return -9;
    const bool trustedPeer = verifyPeer(peer, host, trusted, certificateError_);
    CertFreeCertificateContext(peer);
    if (!trustedPeer) return -9;
    if (sspi().QueryContextAttributesW(&context_, SECPKG_ATTR_STREAM_SIZES, &sizes_) != SEC_E_OK) return -9;
    return 0;
}

bool TlsConnection::Impl::send(const std::string& bytes) {
    if (!hasContext_ || sizes_.cbMaximumMessage == 0) return false;
    std::vector<char> record;
    for (std::size_t done = 0; done < bytes.size();) {
        const std::size_t chunk = std::min<std::size_t>(bytes.size() - done, sizes_.cbMaximumMessage);
        record.assign(sizes_.cbHeader + chunk + sizes_.cbTrailer, 0);
        std::memcpy(record.data() + sizes_.cbHeader, bytes.data() + done, chunk);
        SecBuffer parts[4] = {{sizes_.cbHeader, SECBUFFER_STREAM_HEADER, record.data()},
                              {static_cast<unsigned long>(chunk), SECBUFFER_DATA, record.data() + sizes_.cbHeader},
                              {sizes_.cbTrailer, SECBUFFER_STREAM_TRAILER, record.data() + sizes_.cbHeader + chunk},
                              {0, SECBUFFER_EMPTY, nullptr}};
        SecBufferDesc desc{SECBUFFER_VERSION, 4, parts};
        if (sspi().EncryptMessage(&context_, 0, &desc, 0) != SEC_E_OK) return false;
        if (!sendRaw(record.data(), parts[0].cbBuffer + parts[1].cbBuffer + parts[2].cbBuffer)) return false;
        done += chunk;
    }
    return true;
}

int TlsConnection::Impl::receive(char* buffer, int size) {
    if (!hasContext_ || size <= 0) return -1;
    for (;;) {
        if (cancelled()) return -1;
        if (plainAt_ < plain_.size()) {
            const std::size_t n = std::min<std::size_t>(plain_.size() - plainAt_, static_cast<std::size_t>(size));
            std::memcpy(buffer, plain_.data() + plainAt_, n);
            plainAt_ += n;
            return static_cast<int>(n);
        }
        plain_.clear();
        plainAt_ = 0;
        if (ended_) return 0;
        if (!incoming_.empty()) {
            SecBuffer parts[4] = {{static_cast<unsigned long>(incoming_.size()), SECBUFFER_DATA, incoming_.data()},
                                  {0, SECBUFFER_EMPTY, nullptr},
                                  {0, SECBUFFER_EMPTY, nullptr},
                                  {0, SECBUFFER_EMPTY, nullptr}};
            SecBufferDesc desc{SECBUFFER_VERSION, 4, parts};
            SECURITY_STATUS st = sspi().DecryptMessage(&context_, &desc, 0, nullptr);
            if (st == SEC_E_OK || st == SEC_I_CONTEXT_EXPIRED) {
                std::vector<char> extra;
                for (const SecBuffer& b : parts) {
                    if (b.BufferType == SECBUFFER_DATA && b.cbBuffer > 0)
                        plain_.assign(static_cast<char*>(b.pvBuffer), static_cast<char*>(b.pvBuffer) + b.cbBuffer);
                    if (b.BufferType == SECBUFFER_EXTRA && b.cbBuffer > 0)
                        extra.assign(static_cast<char*>(b.pvBuffer), static_cast<char*>(b.pvBuffer) + b.cbBuffer);
                }
                incoming_.swap(extra);
                if (st == SEC_I_CONTEXT_EXPIRED) ended_ = true;  // close_notify
                continue;
            }
            // Renegotiation and anything else end the exchange.
            if (st != SEC_E_INCOMPLETE_MESSAGE) return -1;
            if (incoming_.size() > kMaxRecordBytes) return -1;
        }
        int r = readMore();
        // HTTP/1.0 ends the body by closing, as with OpenSSL here: a close
        // between records is the end; the archive check finds a cut archive.
        if (r == 0) return incoming_.empty() ? 0 : -1;
        if (r < 0) return -1;
    }
}

}  // namespace tarv

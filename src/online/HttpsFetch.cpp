#include "online/HttpsFetch.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/AtomicFile.h"
#include "base/TextUtil.h"
#include "online/LibraryName.h"
#include "readers/zip/ZipArchive.h"

namespace tarv {

namespace {

const char* const kUserAgent = "User-Agent: https://www.kicad.org/\r\n";

// The bytes of a response, grown with realloc so that running out of
// memory is an answer (false) rather than the end of the program.
class ResponseBuffer {
public:
    ResponseBuffer() = default;
    ~ResponseBuffer() { std::free(data_); }
    ResponseBuffer(const ResponseBuffer&) = delete;
    ResponseBuffer& operator=(const ResponseBuffer&) = delete;

    bool append(const char* bytes, std::size_t n) {
        if (size_ + n > capacity_) {
            std::size_t want = capacity_ ? capacity_ : 65536;
            while (want < size_ + n) want *= 2;
            if (want > kMaxResponseBytes) want = kMaxResponseBytes;
            void* grown = std::realloc(data_, want);
            if (!grown) return false;
            data_ = static_cast<char*>(grown);
            capacity_ = want;
        }
        std::memcpy(data_ + size_, bytes, n);
        size_ += n;
        return true;
    }
    void clear() { size_ = 0; }
    void truncate(std::size_t n) {
        if (n < size_) size_ = n;
    }
    const char* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// A 200 answer: its header and its bytes (header included).
struct Response {
    HttpHeader header;
    ResponseBuffer bytes;
    std::size_t bodyStart = 0;

    const char* body() const { return bytes.data() + bodyStart; }
    std::size_t bodySize() const { return bytes.size() - bodyStart; }
};

// One request as the caller means it: where it goes first, what it
// accepts, and the codes of its own sending and reading failures.
struct Request {
    std::string host;
    std::string target;
    std::string accept;
    int sendFailed = 0;
    int readFailed = 0;
};

// One exchange with one host: the response's bytes into out, its header
// read. 0 or a result code.
int exchange(const OnlineSettings& settings, const std::string& host, const std::string& target,
             const Request& request, const FetchControl& control, SteadyTime deadline, Response& out,
             FetchReport& report) {
    out.bytes.clear();
    out.bodyStart = 0;
    TlsConnection tls;
    if (int r = tls.open(host, httpsPort(settings), settings, control, deadline)) {
        report.timedOut = tls.timedOut();
        report.certificateError = tls.certificateError();
        return r;
    }
    if (!tls.send(requestText(host, target, request.accept))) {
        report.timedOut = tls.timedOut();
        return tls.timedOut() ? kFetchTimedOut : request.sendFailed;
    }
    char chunk[16384];
    // The header's end is looked for in the new bytes only: a server that
    // never ends its header costs one pass over what it sent.
    HeaderEndScan scan;
    std::size_t bodyStart = std::string::npos;
    uint64_t total = 0;
    for (;;) {
        int n = tls.receive(chunk, sizeof chunk);
        if (n == 0) break;
        if (n < 0) {
            report.timedOut = tls.timedOut();
            return tls.timedOut() ? kFetchTimedOut : request.readFailed;
        }
        // Bounded: a server that keeps sending is cut off, not drained.
        if (out.bytes.size() + static_cast<std::size_t>(n) > kMaxResponseBytes) return kFetchTooLarge;
        if (!out.bytes.append(chunk, static_cast<std::size_t>(n))) return kFetchOutOfMemory;
        if (bodyStart == std::string::npos) {
            bodyStart = responseBodyStart(out.bytes.data(), out.bytes.size(), scan);
            if (bodyStart != std::string::npos) {
                if (bodyStart > kMaxHeaderBytes) return kFetchNoHeaderEnd;
                parseHttpHeader(std::string_view(out.bytes.data(), bodyStart), out.header);
                if (!contentLengthOf(out.header, total)) total = 0;
            } else if (out.bytes.size() > kMaxHeaderBytes) {
                return kFetchNoHeaderEnd;
            }
        }
        if (control.progress) {
            const uint64_t body = bodyStart == std::string::npos ? 0 : out.bytes.size() - bodyStart;
            control.progress(bodyStart == std::string::npos ? out.bytes.size() : body, total);
        }
    }
    if (bodyStart == std::string::npos) return kFetchNoHeaderEnd;
    out.bodyStart = bodyStart;
    // No status line: whatever came, it is no HTTP answer.
    if (out.header.status == 0) return request.readFailed;
    // A request of HTTP/1.0 is answered without transfer coding; a body in
    // chunks would be cached with its framing and read as no library.
    // (The body of any other status is not read.)
    if (const std::string* coding = out.header.field("transfer-encoding"))
        if (out.header.status == 200 && !equalNoCase(*coding, "identity")) return kFetchEncoded;
    uint64_t announced = 0;
    if (contentLengthOf(out.header, announced)) {
        // A body cut short is a failed read; bytes past the announced end are no body.
        if (out.bodySize() < announced) return request.readFailed;
        out.bytes.truncate(bodyStart + static_cast<std::size_t>(announced));
    }
    return 0;
}

// The request with its redirects: 0 with a 200 answer in out, or a result code.
int httpsGet(const OnlineSettings& settings, const Request& request, const FetchControl& control,
             Response& out, FetchReport& report) {
    const SteadyTime deadline =
        std::chrono::steady_clock::now() +
        std::chrono::milliseconds(settings.deadlineMs > 0 ? settings.deadlineMs : 120000);
    RequestTarget at{request.host, request.target};
    for (int redirects = 0;; ++redirects) {
        if (int r = exchange(settings, at.host, at.target, request, control, deadline, out, report))
            return r;
        const int status = out.header.status;
        if (status == 200) return 0;
        report.httpStatus = status;
        const std::string* location = out.header.field("location");
        if (!isRedirectStatus(status) || !location) {
            report.rateLimited = isRateLimited(out.header);
            return kFetchRefused;
        }
        report.location = *location;
        if (redirects == kMaxRedirects) {
            report.tooManyRedirects = true;
            return kFetchRedirectRefused;
        }
        RequestTarget next;
        if (!resolveRedirect(*location, at.host, settings, next)) return kFetchRedirectRefused;
        at = next;
    }
}

// Runs httpsGet and fills report (never null for httpsGet itself).
int get(const OnlineSettings& settings, const Request& request, const FetchControl& control,
        Response& out, FetchReport* report) {
    FetchReport local;
    FetchReport& r = report ? *report : local;
    r = FetchReport();
    r.code = httpsGet(settings, request, control, out, r);
    return r.code;
}

}  // namespace

std::string requestText(const std::string& host, const std::string& target, const std::string& accept) {
    return "GET " + target + " HTTP/1.0\r\n"
           "Host: " + host + "\r\n"
           "Accept: " + accept + "\r\n" +
           kUserAgent + "Connection: Close\r\n\r\n";
}

namespace {

// The two requests the service answers, spelled once for the requests made
// and for the request texts the tests read.
std::string repositoryListTarget(int page) { return "/orgs/KiCad/repos?per_page=100&page=" + std::to_string(page); }
std::string libraryArchiveTarget(const std::string& name) { return "/KiCad/" + name + "/zip/master"; }
const char* const kListAccept = "application/json; charset=utf-8";
const char* const kArchiveAccept = "application/zip";

}  // namespace

std::string repositoryListRequest(const std::string& apiHost, int page) {
    return requestText(apiHost, repositoryListTarget(page), kListAccept);
}

std::string libraryArchiveRequest(const std::string& archiveHost, const std::string& name) {
    return requestText(archiveHost, libraryArchiveTarget(name), kArchiveAccept);
}

int fetchRepositoryPage(const OnlineSettings& settings, int page, RepositoryPage& out, bool& more,
                        const FetchControl& control, FetchReport* report) {
    out = RepositoryPage();
    more = false;
    Request request{settings.apiHost, repositoryListTarget(page), kListAccept, -10, -11};
    Response response;
    if (int r = get(settings, request, control, response, report)) return r;
    if (!readRepositoryPage(std::string_view(response.body(), response.bodySize()), out)) {
        if (report) report->code = kFetchNotAList;
        return kFetchNotAList;
    }
    const std::string links = response.header.joined("link");
    more = response.header.field("link") ? linksToNextPage(links) : out.entries >= kRepositoriesPerPage;
    return 0;
}

int downloadLibraryArchive(const OnlineSettings& settings, const LibraryCache& cache,
                           const std::string& name, const FetchControl& control, FetchReport* report) {
    FetchReport local;
    FetchReport& rep = report ? *report : local;
    rep = FetchReport();
    if (!isSafeLibraryName(name)) return rep.code = -13;
    Request request{settings.archiveHost, libraryArchiveTarget(name), kArchiveAccept, -11, -15};
    Response response;
    if (int r = get(settings, request, control, response, &rep)) return r;
    const bool cancelled = control.cancel && control.cancel->load();
    if (cancelled) return rep.code = -15;
    AtomicFile file(cache.archivePath(name));
    if (!file.isOpen()) return rep.code = -13;
    file.write(response.body(), response.bodySize());
    if (!file.close()) return rep.code = -13;
    // Checked before it takes the place of a cached archive: an error page
    // or a cut-off archive never replaces one that works.
    int check = -1;
    if (std::FILE* f = openFile(file.tempPath(), "rb")) {
        check = validateArchive(f);
        std::fclose(f);
    }
    if (check != 0) return rep.code = kFetchNotAnArchive;
    if (!file.commit()) return rep.code = -13;
    return 0;
}

std::string describeFetchFailure(const FetchReport& report) {
    switch (report.code) {
    case 0: return std::string();
    case kFetchTooLarge: return "the answer is larger than " + std::to_string(kMaxResponseBytes) + " bytes";
    case kFetchNoHeaderEnd: return "the answer ended inside its header";
    case kFetchRefused:
        return "the service refused the request (HTTP " + std::to_string(report.httpStatus) +
               (report.rateLimited ? ", rate limit)" : ")");
    case kFetchRedirectRefused:
        if (report.tooManyRedirects)
            return "the service redirected the request more than " + std::to_string(kMaxRedirects) + " times";
        return "the service redirected the request to a place not allowed (" + report.location + ")";
    case kFetchTimedOut: return "the server stopped answering (time-out)";
    case kFetchOutOfMemory: return "out of memory";
    case kFetchNotAnArchive: return "the download is not a whole zip archive";
    case kFetchNotAList: return "the answer is not a repository list";
    case kFetchEncoded: return "the answer came in a transfer coding (chunked), which is not read";
    default: break;
    }
    if (!report.certificateError.empty())
        return "the server's certificate could not be verified: " + report.certificateError +
               " (a CA bundle can be set as CaFile in the [Online] section of the settings file)";
    if (report.timedOut) return "the server stopped answering (time-out)";
    // Said in words: a bare code told a user nothing about what to do.
    switch (report.code) {
    case -2: return "cannot connect to the network: the system gives no randomness for a secure connection";
    case -3:
        return "cannot connect to the network: the server's name is not found (is the computer offline?)";
    case -4:
        return "cannot connect to the network: no secure connection can be set up (the TLS library or the "
               "trusted certificates are missing)";
    case -5: return "cannot connect to the network: no secure connection can be set up for the server's name";
    case -6: return "cannot connect to the network: no connection can be opened";
    case -7:
        return "cannot connect to the network: the server does not answer (is the computer offline, or a "
               "firewall in the way?)";
    case -8:
    case -9: return "cannot connect to the network: the secure connection to the server failed";
    case -10: return "the request could not be sent";
    case -13: return "the library could not be written to the cache folder";
    default: return "the connection broke during the transfer";
    }
}

}  // namespace tarv

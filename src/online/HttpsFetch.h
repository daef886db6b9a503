#pragma once
// The requests of the online libraries, each an HTTP/1.0 GET over a
// verified TLS connection: one page of the repository list of the
// organisation "KiCad" from the API host, and one repository's zip
// snapshot from the archive host into the cache folder. A response is held
// in memory up to kMaxResponseBytes; its status must be 200; redirects to
// the configured hosts are followed (at most kMaxRedirects), and the whole
// request, redirects included, ends by the settings' deadline.
//
// Result codes: 0 success; -2 .. -9 no request reached the server (see
// TlsConnection::open); for the list -10 sending failed, -11 reading
// failed (the stream broke, or ended before the announced Content-Length);
// for the archive -11 sending failed, -13 the cache file could not be
// written (or the name is not a safe library name), -15 reading failed;
// for both the kFetch codes below. A cancel ends the step it interrupts
// with that step's code.
#include <cstddef>
#include <string>

#include "online/HttpResponse.h"
#include "online/LibraryCache.h"
#include "online/OnlineSettings.h"
#include "online/RepositoryList.h"
#include "online/TlsConnection.h"

namespace tarv {

// Largest response (header included) a request accepts.
constexpr std::size_t kMaxResponseBytes = 16776704;
// Redirects followed by one request.
constexpr int kMaxRedirects = 5;

constexpr int kFetchTooLarge = -12;          // the response passed kMaxResponseBytes
constexpr int kFetchNoHeaderEnd = -14;       // the stream ended inside the header, or it passed kMaxHeaderBytes
constexpr int kFetchRefused = -20;           // a status other than 200 (FetchReport says which)
constexpr int kFetchRedirectRefused = -21;   // a redirect elsewhere, or one too many
constexpr int kFetchTimedOut = -22;          // no progress within the time-out, or the deadline passed
constexpr int kFetchOutOfMemory = -23;       // the response could not be held
constexpr int kFetchNotAnArchive = -24;      // the archive's body is no whole zip archive
constexpr int kFetchNotAList = -25;          // the list's body is no JSON array
constexpr int kFetchEncoded = -26;           // a Transfer-Encoding other than identity (chunked): not read

// What a failed request can tell beyond its code.
struct FetchReport {
    int code = 0;
    int httpStatus = 0;         // kFetchRefused, kFetchRedirectRefused: the status
    bool rateLimited = false;   // kFetchRefused: the service's rate limit ran out
    bool timedOut = false;      // a wait ran out (also while connecting: then the code is -7 or -9)
    bool tooManyRedirects = false;
    std::string certificateError;  // -9: OpenSSL's reason when the certificate did not verify
    std::string location;          // kFetchRedirectRefused: where the service pointed
};

// "GET target HTTP/1.0" with the Host, Accept, User-Agent and Connection lines.
std::string requestText(const std::string& host, const std::string& target, const std::string& accept);
// The list request of page (1 ..).
std::string repositoryListRequest(const std::string& apiHost, int page = 1);
std::string libraryArchiveRequest(const std::string& archiveHost, const std::string& name);

// Fetches page (1 ..) of the repository list. more: the service has a
// further page (its Link field names a "next" one, or without a Link field
// the page is full).
int fetchRepositoryPage(const OnlineSettings& settings, int page, RepositoryPage& out, bool& more,
                        const FetchControl& control, FetchReport* report = nullptr);

// Downloads the archive of the named library into cache.archivePath(name):
// written under a temporary name, checked to be a whole zip archive, and
// only then renamed into place, so any failure or cancel leaves the file of
// that name as it was.
int downloadLibraryArchive(const OnlineSettings& settings, const LibraryCache& cache,
                           const std::string& name, const FetchControl& control,
                           FetchReport* report = nullptr);

// The failure in one English line for the command line ("the service
// refused the request (HTTP 403, rate limit)").
std::string describeFetchFailure(const FetchReport& report);

}  // namespace tarv

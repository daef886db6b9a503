#pragma once
// The two requests of the online libraries, each one HTTP/1.0 exchange over
// a verified TLS connection: the repository list of the organisation
// "KiCad" from the API host, and one repository's zip snapshot from the
// archive host into the cache folder.
//
// Result codes: 0 success; -2 .. -9 no request reached the server (see
// TlsConnection::open); then for the list -10 sending failed, -11 reading
// failed; for the archive -11 sending failed, -12 a response over
// kMaxResponseBytes, -13 the cache file could not be written (or the name
// is not a safe library name), -14 no end of the response header, -15
// reading failed. A time-out or a cancel ends the step it interrupts with
// that step's code.
#include <cstddef>
#include <string>

#include "online/LibraryCache.h"
#include "online/OnlineSettings.h"
#include "online/RepositoryScanner.h"
#include "online/TlsConnection.h"

namespace tarv {

// Largest response (header included) an archive download accepts.
constexpr std::size_t kMaxResponseBytes = 16776704;

std::string repositoryListRequest(const std::string& apiHost);
std::string libraryArchiveRequest(const std::string& archiveHost, const std::string& name);

// Offset of the body: just after the byte at which two line feeds have
// followed each other with nothing but carriage returns between them; npos
// when the header does not end.
std::size_t responseBodyStart(const char* bytes, std::size_t count);

// Sends the list request and passes the raw response to the scanner
// (reset first, then chunk by chunk).
int fetchRepositoryList(const OnlineSettings& settings, RepositoryScanner& sink,
                        const FetchControl& control);

// Downloads the archive of the named library into cache.archivePath(name):
// written under a temporary name and renamed into place only when whole,
// so any failure or cancel leaves no file of that name behind. The body is
// stored whatever the status; the caller checks that it is an archive.
int downloadLibraryArchive(const OnlineSettings& settings, const LibraryCache& cache,
                           const std::string& name, const FetchControl& control);

}  // namespace tarv

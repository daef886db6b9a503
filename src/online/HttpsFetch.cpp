#include "online/HttpsFetch.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "base/FileSystem.h"
#include "online/LibraryName.h"

namespace tarv {

namespace {

const char* const kUserAgent = "User-Agent: https://www.kicad.org/\r\n";

bool writeAll(int fd, const char* bytes, std::size_t count) {
    while (count > 0) {
        ssize_t n = ::write(fd, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::string repositoryListRequest(const std::string& apiHost) {
    return "GET /orgs/KiCad/repos?per_page=100&page=1 HTTP/1.0\r\n"
           "Host: " + apiHost + "\r\n"
           "Accept: application/json; charset=utf-8\r\n" +
           kUserAgent + "Connection: Close\r\n\r\n";
}

std::string libraryArchiveRequest(const std::string& archiveHost, const std::string& name) {
    return "GET /KiCad/" + name + "/zip/master HTTP/1.0\r\n"
           "Host: " + archiveHost + "\r\n"
           "Accept: application/zip\r\n" +
           kUserAgent + "Connection: Close\r\n\r\n";
}

std::size_t responseBodyStart(const char* bytes, std::size_t count) {
    int lineFeeds = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (bytes[i] == '\n') {
            if (++lineFeeds == 2) return i + 1;
        } else if (bytes[i] != '\r') {
            lineFeeds = 0;
        }
    }
    return std::string::npos;
}

int fetchRepositoryList(const OnlineSettings& settings, RepositoryScanner& sink,
                        const FetchControl& control) {
    TlsConnection tls;
    if (int r = tls.open(settings.apiHost, httpsPort(settings), settings, control)) return r;
    sink.reset();
    if (!tls.send(repositoryListRequest(settings.apiHost))) return -10;
    char buffer[510];
    uint64_t received = 0;
    for (;;) {
        int n = tls.receive(buffer, sizeof buffer);
        if (n == 0) return 0;
        if (n < 0) return -11;
        sink.scanChunk(buffer, static_cast<std::size_t>(n));
        received += static_cast<uint64_t>(n);
        if (control.progress) control.progress(received);
    }
}

int downloadLibraryArchive(const OnlineSettings& settings, const LibraryCache& cache,
                           const std::string& name, const FetchControl& control) {
    if (!isSafeLibraryName(name)) return -13;
    TlsConnection tls;
    if (int r = tls.open(settings.archiveHost, httpsPort(settings), settings, control)) return r;
    std::vector<char> response;
    if (!tls.send(libraryArchiveRequest(settings.archiveHost, name))) return -11;
    char buffer[16384];
    for (;;) {
        int n = tls.receive(buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) return -15;
        // Bounded: a server that keeps sending is cut off, not drained.
        if (response.size() + static_cast<std::size_t>(n) > kMaxResponseBytes) return -12;
        response.insert(response.end(), buffer, buffer + n);
        if (control.progress) control.progress(response.size());
    }
    std::size_t body = responseBodyStart(response.data(), response.size());
    if (body == std::string::npos) return -14;
    std::string temp;
    int fd = cache.createTemp(name + ".zip", temp);
    if (fd < 0) return -13;
    bool ok = writeAll(fd, response.data() + body, response.size() - body);
    ok = ::close(fd) == 0 && ok;
    if (!ok || tls.cancelled() || !replaceFile(temp, cache.archivePath(name))) {
        removeFile(temp);
        return tls.cancelled() ? -15 : -13;
    }
    return 0;
}

}  // namespace tarv

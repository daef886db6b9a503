#pragma once
// Reading the header of an HTTP/1.x response as the online requests need
// it: where the body starts, the status, the fields by name, whether the
// repository service names a next page, whether it refused for its rate
// limit, and where a redirect may lead. Pure text work on bytes received.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "online/OnlineSettings.h"

namespace tarv {

// Offset of the body: just after the byte at which two line feeds have
// followed each other with nothing but carriage returns between them; npos
// when the header does not end.
std::size_t responseBodyStart(const char* bytes, std::size_t count);
// The same over bytes that arrive piece by piece: scan keeps where it got,
// so that each call looks only at the bytes added since the last one (count
// is all bytes so far, from the first).
struct HeaderEndScan {
    std::size_t scanned = 0;
    int lineFeeds = 0;
};
std::size_t responseBodyStart(const char* bytes, std::size_t count, HeaderEndScan& scan);

// A header is a few kilobytes; one that goes on longer is no answer of the
// service (it would cost its parsing and memory for every field).
constexpr std::size_t kMaxHeaderBytes = 65536;

struct HttpHeader {
    int status = 0;  // the three digits of the status line
    // Every field in order: name in lower case, value without surrounding blanks.
    std::vector<std::pair<std::string, std::string>> fields;

    // The value of the first field of that name (given in lower case), or null.
    const std::string* field(std::string_view name) const;
    // The values of every field of that name joined by ", " (as HTTP allows
    // a list field to be split over several lines).
    std::string joined(std::string_view name) const;
};

// Reads the header text (the status line and the field lines, ended by LF
// or CR LF). False when the first line is not "HTTP/d.d ddd ...".
bool parseHttpHeader(std::string_view header, HttpHeader& out);

// True when a Link field value names a link with the relation "next"
// (rel="next", rel=next, or "next" among several relations).
bool linksToNextPage(std::string_view linkValue);

// The Content-Length of the header; false when it has none or it is no number.
bool contentLengthOf(const HttpHeader& header, uint64_t& length);

// The service refused for its rate limit: 429, or 403 with no requests
// left (x-ratelimit-remaining: 0) or a retry-after field.
bool isRateLimited(const HttpHeader& header);

// Statuses that send the request elsewhere: 301, 302, 303, 307 and 308.
bool isRedirectStatus(int status);

// Where a request goes next.
struct RequestTarget {
    std::string host;    // as configured (apiHost or archiveHost)
    std::string target;  // the path and query of the request line
};

// Resolves a Location value: "https://HOST[:PORT]/PATH" whose host is the
// configured API or archive host (ignoring case) and whose port (443 when
// none is given) is the configured one, or a path "/PATH" on the current
// host. The fragment is dropped. False for any other scheme, host, port,
// for user information, and for a path holding blanks, control characters
// or bytes above 0x7E (they could change the request line).
bool resolveRedirect(std::string_view location, const std::string& currentHost,
                     const OnlineSettings& settings, RequestTarget& out);

}  // namespace tarv

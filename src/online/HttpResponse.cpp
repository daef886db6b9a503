/*
 * Reads HTTP/1.x response headers. responseBodyStart finds the empty line that ends the header,
 * and it can resume across chunks through HeaderEndScan. parseHttpHeader fills an HttpHeader, and
 * that header's field lookups serve contentLengthOf and isRateLimited. linksToNextPage scans a
 * Link value, and resolveRedirect accepts a Location only on the configured hosts and port.
 */
#include "online/HttpResponse.h"

#include "base/TextUtil.h"

namespace tarv {

namespace {

constexpr std::string_view kBlanks = " \t";

// A string made only of blanks gives an empty view.
std::string_view trimmed(std::string_view s) {
    std::size_t a = s.find_first_not_of(kBlanks);
    if (a == std::string_view::npos) return {};
    std::size_t b = s.find_last_not_of(kBlanks);
    return s.substr(a, b - a + 1);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A whole decimal number of at most 18 digits (no sign, no blanks).
bool parseNumber(std::string_view s, uint64_t& value) {
    // At most 18 digits keeps the value below 10^18, so it never overflows the uint64_t.
    if (s.empty() || s.size() > 18) return false;
    value = 0;
    for (char c : s) {
        if (!isDigit(c)) return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return true;
}

std::string lowerCase(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = lowerAscii(c);
    return out;
}

}  // namespace

// A carriage return neither counts nor resets the run of line feeds; any other byte resets it. For
// "\r\n\r\n" the feeds at offsets 1 and 3 make two, so the body starts at 4. The run is kept in
// scan, so a CR LF pair split across two calls is still found.
std::size_t responseBodyStart(const char* bytes, std::size_t count, HeaderEndScan& scan) {
    for (std::size_t i = scan.scanned; i < count; ++i) {
        if (bytes[i] == '\n') {
            if (++scan.lineFeeds == 2) {
                scan.scanned = i + 1;
                return i + 1;
            }
        } else if (bytes[i] != '\r') {
            scan.lineFeeds = 0;
        }
    }
    scan.scanned = count;
    return std::string::npos;
}

std::size_t responseBodyStart(const char* bytes, std::size_t count) {
    HeaderEndScan scan;
    return responseBodyStart(bytes, count, scan);
}

const std::string* HttpHeader::field(std::string_view name) const {
    for (const auto& f : fields)
        if (f.first == name) return &f.second;
    return nullptr;
}

std::string HttpHeader::joined(std::string_view name) const {
    std::string out;
    for (const auto& f : fields) {
        if (f.first != name) continue;
        if (!out.empty()) out += ", ";
        out += f.second;
    }
    return out;
}

// Returns false for empty input, because the status line is never seen. A later line with no
// colon, or with a colon first, is passed over.
bool parseHttpHeader(std::string_view header, HttpHeader& out) {
    out = HttpHeader();
    bool first = true;
    while (!header.empty()) {
        std::size_t end = header.find('\n');
        std::string_view line = header.substr(0, end);
        header = end == std::string_view::npos ? std::string_view() : header.substr(end + 1);
        while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (first) {
            // "HTTP/1.1 200 OK": the version's digits, a blank, three digits.
            if (line.size() < 12 || !startsWith(line, "HTTP/") || !isDigit(line[5]) || line[6] != '.' ||
                !isDigit(line[7]) || line[8] != ' ' || !isDigit(line[9]) || !isDigit(line[10]) ||
                !isDigit(line[11]) || (line.size() > 12 && line[12] != ' '))
                return false;
            // "HTTP/1.1 404 Not Found" gives 4 * 100 + 0 + 4 = 404. Byte 12 must be a blank, so
            // "HTTP/1.1 2000" is refused.
            out.status = (line[9] - '0') * 100 + (line[10] - '0') * 10 + (line[11] - '0');
            first = false;
            continue;
        }
        std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0) continue;  // not a field: passed over
        // Names are lowered here, which is why field() expects a lower-case name. Values keep
        // their case.
        out.fields.emplace_back(lowerCase(trimmed(line.substr(0, colon))),
                                std::string(trimmed(line.substr(colon + 1))));
    }
    return !first;
}

// Example: for <a?p=2>; rel="next", <a?p=9>; rel="last", the first link's parameters run up to the
// next '<'. Once the comma and quotes are stripped, rel gives next, so the result is true.
bool linksToNextPage(std::string_view value) {
    // link-value = "<" URI ">" *( ";" param ); several are separated by
    // commas, which may also stand inside the URI, so the URI is skipped whole.
    std::size_t at = 0;
    while (at < value.size()) {
        std::size_t open = value.find('<', at);
        if (open == std::string_view::npos) return false;
        std::size_t close = value.find('>', open);
        if (close == std::string_view::npos) return false;
        std::size_t next = value.find('<', close);
        std::string_view params = value.substr(close + 1, next == std::string_view::npos
                                                              ? std::string_view::npos
                                                              : next - close - 1);
        at = next == std::string_view::npos ? value.size() : next;
        while (!params.empty()) {
            std::size_t semi = params.find(';');
            std::string_view param = trimmed(params.substr(0, semi));
            params = semi == std::string_view::npos ? std::string_view() : params.substr(semi + 1);
            // A parameter such as "relx=next" passes this test but fails the '=' test that
            // follows.
            if (!startsWithNoCase(param, "rel")) continue;
            std::string_view rest = trimmed(param.substr(3));
            if (rest.empty() || rest[0] != '=') continue;
            rest = trimmed(rest.substr(1));
            while (!rest.empty() && (rest.back() == ',' || rest.back() == ' ')) rest.remove_suffix(1);
            if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"')
                rest = rest.substr(1, rest.size() - 2);
            // Several relations are separated by blanks.
            while (!rest.empty()) {
                std::size_t blank = rest.find(' ');
                if (equalNoCase(rest.substr(0, blank), "next")) return true;
                rest = blank == std::string_view::npos ? std::string_view() : trimmed(rest.substr(blank));
            }
        }
    }
    return false;
}

bool contentLengthOf(const HttpHeader& header, uint64_t& length) {
    const std::string* value = header.field("content-length");
    return value && parseNumber(*value, length);
}

bool isRateLimited(const HttpHeader& header) {
    if (header.status == 429) return true;
    if (header.status != 403) return false;
    const std::string* remaining = header.field("x-ratelimit-remaining");
    return (remaining && *remaining == "0") || header.field("retry-after") != nullptr;
}

bool isRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool resolveRedirect(std::string_view location, const std::string& currentHost,
                     const OnlineSettings& settings, RequestTarget& out) {
    location = trimmed(location);
    std::string_view path;
    std::string host;
    if (startsWith(location, "/") && !startsWith(location, "//")) {
        host = currentHost;
        path = location;
    } else {
        if (!startsWithNoCase(location, "https://")) return false;
        std::string_view rest = location.substr(8);
        std::size_t end = rest.find_first_of("/?#");
        std::string_view authority = rest.substr(0, end);
        path = end == std::string_view::npos ? std::string_view() : rest.substr(end);
        if (authority.find('@') != std::string_view::npos) return false;
        std::string_view name = authority;
        uint64_t port = 443;
        // A bracketed literal takes its name from inside the brackets, and only ":port" may follow
        // them.
        if (startsWith(authority, "[")) {
            std::size_t close = authority.find(']');
            if (close == std::string_view::npos) return false;
            name = authority.substr(1, close - 1);
            std::string_view after = authority.substr(close + 1);
            if (!after.empty() && (after[0] != ':' || !parseNumber(after.substr(1), port))) return false;
        } else if (std::size_t colon = authority.find(':'); colon != std::string_view::npos) {
            name = authority.substr(0, colon);
            if (!parseNumber(authority.substr(colon + 1), port)) return false;
        }
        // A missing port counts as 443 and must equal the configured HTTPS port.
        if (port != static_cast<uint64_t>(httpsPort(settings))) return false;
        if (equalNoCase(name, settings.apiHost)) host = settings.apiHost;
        else if (equalNoCase(name, settings.archiveHost)) host = settings.archiveHost;
        else return false;
    }
    path = path.substr(0, path.find('#'));
    std::string target = path.empty() ? std::string("/") : std::string(path);
    if (target[0] != '/') target.insert(0, 1, '/');  // "https://host?x"
    for (char c : target)
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F) return false;
    out.host = host;
    out.target = target;
    return true;
}

}  // namespace tarv

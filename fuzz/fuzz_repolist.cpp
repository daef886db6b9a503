// A response of the repository service as the list request reads it: the
// header (status, fields, the next-page link, a redirect's target) and the
// body as a page of the repository list. Every listed name must be a safe
// library name, a redirect may lead only to the configured hosts with a
// clean request line, and a body that does not parse gives no name at all.
#include <cstdint>
#include <string>
#include <string_view>

#include "online/HttpResponse.h"
#include "online/LibraryName.h"
#include "online/RepositoryList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    std::size_t body = tarv::responseBodyStart(bytes, size);
    if (body != std::string::npos && body > size) __builtin_trap();
    std::string_view header(bytes, body == std::string::npos ? size : body);
    tarv::HttpHeader parsed;
    if (tarv::parseHttpHeader(header, parsed)) {
        tarv::linksToNextPage(parsed.joined("link"));
        uint64_t length = 0;
        tarv::contentLengthOf(parsed, length);
        tarv::isRateLimited(parsed);
        if (const std::string* location = parsed.field("location")) {
            tarv::OnlineSettings settings;
            tarv::RequestTarget target;
            if (tarv::resolveRedirect(*location, settings.apiHost, settings, target)) {
                if (target.host != settings.apiHost && target.host != settings.archiveHost) __builtin_trap();
                if (target.target.empty() || target.target[0] != '/') __builtin_trap();
                for (char c : target.target)
                    if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F)
                        __builtin_trap();
            }
        }
    }
    // The whole input as a body too, so that the JSON reader sees every byte.
    for (std::string_view text : {std::string_view(bytes, size),
                                  body == std::string::npos ? std::string_view() : std::string_view(bytes + body, size - body)}) {
        tarv::RepositoryPage page;
        bool list = tarv::readRepositoryPage(text, page);
        if (!list && (!page.names.empty() || page.entries != 0)) __builtin_trap();
        if (page.names.size() > page.entries) __builtin_trap();
        for (const std::string& name : page.names)
            if (!tarv::isListedLibraryName(name) || name.find('/') != std::string::npos) __builtin_trap();
    }
    return 0;
}

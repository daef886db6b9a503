#pragma once
// Where the online KiCad libraries come from and how long a request may
// wait. The defaults are the repository service's public hosts; the
// viewer's settings file may point them elsewhere (section [Online]).
#include <string>

namespace tarv {

struct OnlineSettings {
    std::string apiHost = "api.github.com";          // the repository list
    std::string archiveHost = "codeload.github.com"; // the library archives
    int port = 0;         // 0: the services database's "https", else 443
    std::string caFile;   // a PEM bundle trusted in place of the system store
    int timeoutMs = 15000;  // connect, handshake and every read without progress
    // The whole of one request (a page of the list, an archive), redirects
    // included: a server that trickles a byte now and then is cut off here.
    int deadlineMs = 120000;
};

// [Online] ApiHost, ArchiveHost, Port, CaFile, Timeout and Deadline (both
// in seconds, 1 to 3600) of the settings file; absent or unusable values
// keep the defaults.
OnlineSettings readOnlineSettings(const std::string& settingsPath);

// The port a request uses: settings.port when set, else the services
// database's "https" over "tcp", else 443.
int httpsPort(const OnlineSettings& settings);

}  // namespace tarv

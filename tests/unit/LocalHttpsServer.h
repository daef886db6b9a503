#pragma once
// The local HTTPS test server (tests/support/tls_test_server.py) on
// 127.0.0.1, with certificates made for this run by
// tests/support/make_test_certs.sh. It never leaves the machine.
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TestUtil.h"

namespace tarvtest {

// The certificates, made once per test process.
inline const TempDir& testCertificates() {
    static TempDir dir;
    static bool made = [] {
        std::string cmd = std::string("'") + TARV_SOURCE_DIR +
                          "/tests/support/make_test_certs.sh' '" + dir.path() + "'";
        return std::system(cmd.c_str()) == 0;
    }();
    (void)made;
    return dir;
}

class LocalHttpsServer {
public:
    // cert: "server" (issued by the test authority) or "self" (self-signed).
    explicit LocalHttpsServer(const std::string& cert = "server") {
        const TempDir& certs = testCertificates();
        caFile_ = certs.path("ca.pem");
        std::string certPath = certs.path(cert + ".pem"), keyPath = certs.path(cert + ".key");
        std::string script = std::string(TARV_SOURCE_DIR) + "/tests/support/tls_test_server.py";
        pid_ = ::fork();
        if (pid_ == 0) {
            ::execlp("python3", "python3", script.c_str(), certPath.c_str(), keyPath.c_str(),
                     folder_.path().c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Up to 30 s: python3 can take seconds to start on a busy machine
        // (behind a pyenv shim, 8 s was seen), and the loop ends at the port.
        for (int i = 0; i < 1200 && port_ == 0; ++i) {
            std::ifstream in(folder_.path("port"));
            if (!(in >> port_)) {
                port_ = 0;
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
            }
        }
    }
    ~LocalHttpsServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    LocalHttpsServer(const LocalHttpsServer&) = delete;
    LocalHttpsServer& operator=(const LocalHttpsServer&) = delete;

    bool running() const { return port_ > 0; }
    int port() const { return port_; }
    const std::string& caFile() const { return caFile_; }
    // The folder the server answers from.
    const TempDir& files() const { return folder_; }
    // Answers requests for target (path and query) with raw, sent as it
    // stands but for the markers of tls_test_server.py (<<CUT>>, <<PORT>>,
    // <<STALL>>, <<TRICKLE>>, <<ENDLESS>>).
    void answer(const std::string& target, const std::string& raw) const {
        std::string key = target;
        for (char& c : key) {
            bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        c == '.' || c == '_' || c == '-';
            if (!keep) c = '_';
        }
        folder_.write("route-" + key, raw);
    }
    // Forgets every answer given with answer().
    void clearAnswers() const {
        if (DIR* d = ::opendir(folder_.path().c_str())) {
            while (const dirent* e = ::readdir(d))
                if (std::string(e->d_name).rfind("route-", 0) == 0) std::remove(folder_.path(e->d_name).c_str());
            ::closedir(d);
        }
    }
    // Forgets the requests received so far.
    void clearRequests() const { std::remove(folder_.path("requests.log").c_str()); }
    // The request lines received so far.
    std::vector<std::string> requests() const {
        std::vector<std::string> out;
        std::ifstream in(folder_.path("requests.log"));
        std::string line;
        while (std::getline(in, line)) out.push_back(line);
        return out;
    }

private:
    TempDir folder_;
    std::string caFile_;
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace tarvtest

#pragma once
// Small helpers shared by the unit tests.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace tarvtest {

// A folder of its own for one test, removed at the end of the test.
class TempDir {
public:
    TempDir() {
        char tmpl[] = "/tmp/tarvtest-XXXXXX";
        char* p = mkdtemp(tmpl);
        path_ = p ? p : "/tmp";
    }
    ~TempDir() {
        std::string cmd = "rm -rf '" + path_ + "'";
        if (std::system(cmd.c_str()) != 0) {}
    }
    // path_/name, ending with '/' for the folder itself when name is empty.
    std::string path(const std::string& name = "") const { return path_ + "/" + name; }
    std::string write(const std::string& name, const std::string& bytes) const {
        std::string p = path(name);
        std::ofstream out(p, std::ios::binary);
        out << bytes;
        return p;
    }

private:
    std::string path_;
};

// Runs a command; returns its exit status and fills out with its stdout.
inline int runCapture(const std::string& command, std::string& out) {
    out.clear();
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace tarvtest

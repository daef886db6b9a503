// Replays inputs through a harness built without the fuzzer: every file
// named, and every file in every folder named. Exits 0 when all ran.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The harness linked with this file provides this entry point. main calls it once per input, as
// the fuzzer would, and ignores its return value.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size);

namespace {
// Returns 1 only when the file cannot be opened. A harness that traps ends the whole process
// instead, so a return of 0 means the input ran to the end.
int runFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", p.c_str());
        return 1;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::fprintf(stderr, "replaying %s (%zu bytes)\n", p.c_str(), bytes.size());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    int failures = 0, count = 0;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path p(argv[i]);
        if (std::filesystem::is_directory(p)) {
            std::vector<std::filesystem::path> files;
            for (const auto& e : std::filesystem::directory_iterator(p))
                if (e.is_regular_file() && e.path().filename() != "README.md") files.push_back(e.path());
            // Directory iteration order is unspecified. Sorting makes the replay order, and so the
            // log, the same on every run.
            std::sort(files.begin(), files.end());
            for (const auto& f : files) {
                failures += runFile(f);
                ++count;
            }
        } else {
            failures += runFile(p);
            ++count;
        }
    }
    std::fprintf(stderr, "%d inputs replayed\n", count);
    // Count includes unreadable files. Any unreadable file makes the exit status 1.
    return failures == 0 ? 0 : 1;
}

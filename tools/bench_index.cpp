// Times loading a listed row as the viewer does (loadListedPart over the
// list it made), for scripts/bench: the first and the last row of the list,
// each loaded through its start, and the last row again with the starts
// dropped (looked up from the top of the file, as before the index).
// usage: bench_index LIBRARY [RUNS]
// Prints one line: the median times in ms of the first row, the last row and
// the last row looked up from the top, then the row count.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/HostConfig.h"
#include "readers/Library.h"

using namespace tarv;

namespace {

double medianMs(const ListedLibrary& library, const PartList& rows, std::size_t row, int runs) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        auto part = loadListedPart(library, rows, row);
        const auto end = std::chrono::steady_clock::now();
        if (!part) {
            std::fprintf(stderr, "bench_index: row %zu does not load\n", row);
            std::exit(1);
        }
        times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_index LIBRARY [RUNS]\n");
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    hostConfig().reset();
    PartList rows, scanned;
    const ListedLibrary library = listParts(argv[1], "", rows);
    listParts(argv[1], "", scanned);
    scanned.dropStarts();
    if (rows.empty()) {
        std::fprintf(stderr, "bench_index: %s lists nothing\n", argv[1]);
        return 1;
    }
    const double first = medianMs(library, rows, 0, runs);
    const double last = medianMs(library, rows, rows.size() - 1, runs);
    const double lastScanned = medianMs(library, scanned, scanned.size() - 1, runs);
    std::printf("%.2f %.2f %.2f %zu\n", first, last, lastScanned, rows.size());
    return 0;
}

// Runs a command several times and prints the median wall time and the
// largest peak resident memory of its runs, for the benchmark script.
// usage: [BENCHRUN_STATUS=N] benchrun RUNS OUTFILE COMMAND [ARGS...]
// The command's standard output goes to OUTFILE (use /dev/null).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: benchrun RUNS OUTFILE COMMAND [ARGS...]\n");
        return 2;
    }
    int runs = std::atoi(argv[1]);
    if (runs < 1) runs = 1;
    std::vector<double> times;
    long peakKb = 0;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        pid_t pid = fork();
        if (pid == 0) {
            int fd = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) dup2(fd, 1);
            execvp(argv[3], argv + 3);
            _exit(127);
        }
        int status = 0;
        struct rusage usage {};
        if (wait4(pid, &status, 0, &usage) < 0) return 1;
        auto end = std::chrono::steady_clock::now();
        // 0 and 1 (some part gave none) count; BENCHRUN_STATUS names one more
        // expected status (tarvlib kind of a file that is no library exits 3).
        const char* extra = std::getenv("BENCHRUN_STATUS");
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (code != 0 && code != 1 && !(extra && code == std::atoi(extra))) {
            std::fprintf(stderr, "benchrun: %s failed\n", argv[3]);
            return 1;
        }
        times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        peakKb = std::max(peakKb, usage.ru_maxrss);
    }
    std::sort(times.begin(), times.end());
    double median = times.size() % 2 ? times[times.size() / 2]
                                     : (times[times.size() / 2 - 1] + times[times.size() / 2]) / 2;
    std::printf("%.3f %ld\n", median, peakKb);
    return 0;
}

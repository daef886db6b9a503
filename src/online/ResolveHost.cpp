/*
 * Runs the lookup on a detached thread that shares a Lookup record with the waiting caller through
 * a shared_ptr, so whichever side finishes last frees it. The caller waits in 50 ms slices until
 * the lookup finishes, the cancel flag is raised, or the earlier of the time-out and the deadline
 * passes. When the caller stops first, it marks the record abandoned, and the thread then frees
 * its own result.
 */
#include "online/ResolveHost.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <sys/socket.h>
#endif

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace tarv {

namespace {

struct Lookup {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool abandoned = false;
    int result = -1;
    addrinfo* found = nullptr;
};

// The waits are sliced so that a raised cancel flag is seen soon.
constexpr int kSliceMs = 50;

}  // namespace

int resolveHost(const std::string& host, const std::string& service, const addrinfo& hints, int timeoutMs,
                std::chrono::steady_clock::time_point deadline, const std::atomic<bool>* cancel, addrinfo** found,
                bool& timedOut, const Resolver& resolver) {
    *found = nullptr;
    if (host.empty()) return -3;
    auto lookup = std::make_shared<Lookup>();
    Resolver resolve = resolver ? resolver : Resolver([](const char* h, const char* s, const addrinfo* hi,
                                                         addrinfo** f) { return ::getaddrinfo(h, s, hi, f); });
    try {
        // The lambda copies host, service and hints, so the thread never reads the caller's
        // objects after resolveHost returns.
        std::thread([lookup, resolve, host, service, hints] {
            addrinfo* result = nullptr;
            const int rc = resolve(host.c_str(), service.c_str(), &hints, &result);
            std::lock_guard<std::mutex> lock(lookup->mutex);
            if (lookup->abandoned) {
                if (result) freeaddrinfo(result);
                return;
            }
            lookup->result = rc;
            lookup->found = result;
            lookup->finished = true;
            lookup->done.notify_one();
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the lookup runs here, unbounded as before.
        const int rc = resolve(host.c_str(), service.c_str(), &hints, found);
        return rc == 0 && *found ? 0 : -3;
    }
    using Clock = std::chrono::steady_clock;
    // Example: a 15000 ms time-out with a deadline 5 s away stops the wait after 5 s.
    const Clock::time_point stop = std::min(deadline, Clock::now() + std::chrono::milliseconds(timeoutMs));
    std::unique_lock<std::mutex> lock(lookup->mutex);
    while (!lookup->finished) {
        if (cancel && cancel->load()) break;
        const Clock::time_point now = Clock::now();
        if (now >= stop) {
            timedOut = true;
            break;
        }
        lookup->done.wait_until(lock, std::min(stop, now + std::chrono::milliseconds(kSliceMs)));
    }
    // The mutex is held here, so the thread has either stored its result before this check or will
    // find abandoned set and free its result itself.
    if (!lookup->finished) {
        lookup->abandoned = true;
        return -3;
    }
    *found = lookup->found;
    // A success code that comes with no address counts as not found.
    if (lookup->result != 0 || !*found) {
        if (*found) freeaddrinfo(*found);
        *found = nullptr;
        return -3;
    }
    return 0;
}

}  // namespace tarv

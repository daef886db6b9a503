#pragma once
// Name resolution under the same bounds as every other wait of a request:
// getaddrinfo cannot be interrupted and may take as long as the system's
// resolver likes (a dead name server: half a minute and more), so it runs on
// a thread of its own that the request stops waiting for once the time-out
// without progress or the deadline passes, or the cancel flag is raised.
// An abandoned lookup finishes alone and frees what it found.
#include <atomic>
#include <chrono>
#include <functional>
#include <string>

struct addrinfo;

namespace tarv {

// getaddrinfo's shape, so that a test can stand in for the system's resolver.
using Resolver = std::function<int(const char* host, const char* service, const addrinfo* hints, addrinfo** found)>;

// The addresses of host:service in *found (freed with freeaddrinfo), or
// null. 0 when found; -3 when the name does not resolve, or the wait ended
// first: then timedOut says whether a time ran out (and not the cancel).
int resolveHost(const std::string& host, const std::string& service, const addrinfo& hints, int timeoutMs,
                std::chrono::steady_clock::time_point deadline, const std::atomic<bool>* cancel, addrinfo** found,
                bool& timedOut, const Resolver& resolver = Resolver());

}  // namespace tarv

/*
 * Converts Unix times to the FILETIME scale and judges a cached time stale by comparing only the
 * high 32-bit halves of two FILETIME values.
 */
#include "online/FileTime.h"

#include <chrono>

namespace tarv {

namespace {
// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t kEpochDifference = 11644473600LL;
}  // namespace

uint64_t fileTimeFromUnix(int64_t seconds, int64_t nanoseconds) {
    // Nanoseconds are cut down to 100-ns units, so 0 s and 150 ns add 1 unit to the shifted epoch.
    return static_cast<uint64_t>((seconds + kEpochDifference) * 10000000LL + nanoseconds / 100);
}

uint64_t fileTimeNow() {
    using namespace std::chrono;
    auto ns = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    return fileTimeFromUnix(ns / 1000000000LL, ns % 1000000000LL);
}

bool isStale(uint64_t now, uint64_t time) {
    uint32_t highNow = static_cast<uint32_t>(now >> 32);
    uint32_t highTime = static_cast<uint32_t>(time >> 32);
    // The unsigned subtraction wraps: a time ahead of now gives a very large difference, so it
    // counts as stale.
    return static_cast<uint32_t>(highNow - highTime) > 1408u;
}

}  // namespace tarv

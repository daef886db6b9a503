#pragma once
// Times on the Windows FILETIME scale (100-ns intervals since 1601-01-01
// UTC), on which the cache's one-week freshness rule is defined.
#include <cstdint>
#include <functional>
#include <string>

namespace tarv {

// FILETIME of a Unix time given in seconds and nanoseconds.
uint64_t fileTimeFromUnix(int64_t seconds, int64_t nanoseconds);
// The current system time.
uint64_t fileTimeNow();
// The file's last modification time; false when it does not exist.
// Realised per platform (FileTimePosix.cpp, FileTimeWin32.cpp).
bool fileTimeOf(const std::string& path, uint64_t& time);
// Sets the file's modification time to the Unix epoch, long stale by the
// rule below; false when that fails.
bool makeFileTimeOld(const std::string& path);

// Stale: the unsigned 32-bit difference of the high halves exceeds 1408
// (one unit is about 429.5 s, so about a week). A time in the future wraps
// and is stale too.
bool isStale(uint64_t now, uint64_t time);

// The clock the cache reads; tests put a fixed one in.
using FileTimeClock = std::function<uint64_t()>;

}  // namespace tarv

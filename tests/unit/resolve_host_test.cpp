// Name resolution ends with the request's time-out, its deadline or its
// cancel flag, however long the system's resolver takes.
#include <gtest/gtest.h>

#include <netdb.h>
#include <sys/socket.h>

#include <future>

#include "online/ResolveHost.h"

using namespace tarv;

namespace {

// The hints are zeroed so every field left unset is 0; AF_UNSPEC accepts IPv4 and IPv6 answers.
addrinfo streamHints() {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    return hints;
}

// A resolver that answers only once released: a name server that does not answer.
struct StuckResolver {
    // resolver() is const, so the promise sits behind a pointer; get_future may be called only
    // once, so a second call to resolver() would throw.
    std::shared_ptr<std::promise<void>> release = std::make_shared<std::promise<void>>();
    Resolver resolver() const {
        std::shared_future<void> released = release->get_future().share();
        return [released](const char*, const char*, const addrinfo*, addrinfo** found) {
            // Blocks until released, then reports a temporary failure with no result.
            released.wait();
            *found = nullptr;
            return EAI_AGAIN;
        };
    }
};

}  // namespace

TEST(ResolveHost, AStuckResolverEndsWithTheTimeOutOrTheDeadlineOrTheCancel) {
    using Clock = std::chrono::steady_clock;
    const addrinfo hints = streamHints();
    struct Case {
        const char* what;
        int timeoutMs;
        Clock::time_point deadline;
        bool cancelled;
        bool timedOut;
    };
    const Case cases[] = {
        {"time-out", 50, Clock::time_point::max(), false, true},
        {"deadline", 60000, Clock::now() + std::chrono::milliseconds(50), false, true},
        {"deadline already passed", 60000, Clock::now() - std::chrono::seconds(1), false, true},
        {"cancel", 60000, Clock::time_point::max(), true, false},
    };
    for (const Case& c : cases) {
        StuckResolver stuck;
        // In the cancel case the flag is already set before the call starts.
        std::atomic<bool> cancel{c.cancelled};
        // Any non-null value will do here; it is never dereferenced, only checked to be
        // overwritten with nullptr.
        addrinfo* found = reinterpret_cast<addrinfo*>(&cancel);  // must be cleared
        bool timedOut = false;
        EXPECT_EQ(resolveHost("example.invalid", "443", hints, c.timeoutMs, c.deadline, &cancel, &found, timedOut,
                              stuck.resolver()),
                  -3)
            << c.what;
        EXPECT_EQ(found, nullptr) << c.what;
        EXPECT_EQ(timedOut, c.timedOut) << c.what;
        // resolveHost has already returned, so releasing now lets the blocked lookup call finish
        // without anyone waiting for it.
        stuck.release->set_value();  // the abandoned lookup ends alone
    }
}

TEST(ResolveHost, ANumericAddressResolvesAndAFailingLookupSaysSo) {
    const addrinfo hints = streamHints();
    addrinfo* found = nullptr;
    bool timedOut = false;
    // A numeric address needs no name server; the caller owns the result and frees it with
    // freeaddrinfo.
    ASSERT_EQ(resolveHost("127.0.0.1", "443", hints, 5000, std::chrono::steady_clock::time_point::max(), nullptr,
                          &found, timedOut),
              0);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->ai_family, AF_INET);
    freeaddrinfo(found);
    EXPECT_FALSE(timedOut);
    // A lookup that fails at once gives -3 with timedOut false, since no limit was reached.
    const Resolver failing = [](const char*, const char*, const addrinfo*, addrinfo** out) {
        *out = nullptr;
        return EAI_NONAME;
    };
    EXPECT_EQ(resolveHost("nowhere", "443", hints, 5000, std::chrono::steady_clock::time_point::max(), nullptr, &found,
                          timedOut, failing),
              -3);
    EXPECT_EQ(found, nullptr);
    EXPECT_FALSE(timedOut);
    // An empty host name also fails with -3.
    EXPECT_EQ(resolveHost("", "443", hints, 5000, std::chrono::steady_clock::time_point::max(), nullptr, &found,
                          timedOut),
              -3);
}

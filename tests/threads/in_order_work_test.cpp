// The worker pool: results taken in item order whatever the threads do,
// memory bounded, an early end and an exception handled on the calling
// thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "base/InOrderWork.h"

using namespace tarv;

namespace {

// Uneven work, so that later items often finish before earlier ones.
void unevenPause(std::size_t i) { std::this_thread::sleep_for(std::chrono::microseconds((i * 7919) % 300)); }

TEST(InOrderWork, TakesEveryItemInOrderOnAnyNumberOfWorkers) {
    for (unsigned workers : {1u, 2u, 3u, 8u}) {
        SCOPED_TRACE(workers);
        const std::size_t count = 500;
        // A single worker allows one item ahead. N workers allow 4·N ahead, for example 32 for 8
        // workers.
        const std::size_t window = workers == 1 ? 1 : 4 * workers;
        std::atomic<std::size_t> started{0}, taken{0}, mostAhead{0};
        // Each worker's own tally, touched by that worker alone.
        std::vector<std::size_t> perWorker(workers, 0);
        std::vector<std::size_t> order;
        const bool completed = runInOrder<std::size_t>(
            count, workers,
            [&](std::size_t i, unsigned worker) {
                EXPECT_LT(worker, workers);
                // Safe to index only because the EXPECT_LT above shows that worker lies within
                // 0..workers−1.
                ++perWorker[worker];
                // Started items not yet taken. started is raised first, so this count includes the
                // current item.
                const std::size_t ahead = ++started - taken;
                // Lock-free maximum. On failure compare_exchange_weak reloads m, and the loop ends
                // once m is at least ahead.
                for (std::size_t m = mostAhead; ahead > m && !mostAhead.compare_exchange_weak(m, ahead);) {}
                unevenPause(i);
                return i * i;
            },
            [&](std::size_t i, std::size_t& square) {
                // take receives the value that make returned for the same index.
                EXPECT_EQ(square, i * i);
                order.push_back(i);
                // Raised only after the item is recorded, so ahead also counts items still waiting
                // to be taken.
                ++taken;
                return true;
            });
        EXPECT_TRUE(completed);
        ASSERT_EQ(order.size(), count);
        for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(order[i], i);
        std::size_t sum = 0;
        for (std::size_t n : perWorker) sum += n;
        // Every item was made exactly once across all workers.
        EXPECT_EQ(sum, count);
        // Never more items started than taken plus the window.
        EXPECT_LE(mostAhead.load(), window);
    }
}

// One worker is today's order of work: make, take, make, take ... on this thread.
TEST(InOrderWork, OneWorkerRunsOnTheCallingThreadInTurn) {
    const std::thread::id self = std::this_thread::get_id();
    std::vector<std::string> steps;
    runInOrder<int>(
        3, 1,
        [&](std::size_t i, unsigned) {
            EXPECT_EQ(std::this_thread::get_id(), self);
            steps.push_back("make" + std::to_string(i));
            return 0;
        },
        [&](std::size_t i, int&) {
            steps.push_back("take" + std::to_string(i));
            return true;
        });
    // With one worker, making and taking alternate strictly, with no item made ahead.
    EXPECT_EQ(steps, (std::vector<std::string>{"make0", "take0", "make1", "take1", "make2", "take2"}));
}

TEST(InOrderWork, FalseFromTakeEndsTheRun) {
    for (unsigned workers : {1u, 4u}) {
        std::atomic<std::size_t> made{0};
        std::vector<std::size_t> order;
        const bool completed = runInOrder<int>(
            1000, workers,
            [&](std::size_t i, unsigned) {
                ++made;
                unevenPause(i);
                return 0;
            },
            [&](std::size_t i, int&) {
                order.push_back(i);
                // Returning false at item 10 ends the run after items 0 to 10, which is 11 taken.
                return i != 10;
            });
        EXPECT_FALSE(completed);
        EXPECT_EQ(order.size(), 11u);
        EXPECT_EQ(order.back(), 10u);
        // Items 0–10 plus the window: 15 for one worker, 27 for four.
        EXPECT_LE(made.load(), 11u + 4 * workers) << "no item made beyond the window";
    }
}

// An exception of a worker reaches the caller, after the items before it.
TEST(InOrderWork, AnExceptionReachesTheCaller) {
    for (unsigned workers : {1u, 4u}) {
        SCOPED_TRACE(workers);
        std::vector<std::size_t> order;
        EXPECT_THROW(runInOrder<int>(
                         200, workers,
                         [&](std::size_t i, unsigned) {
                             if (i == 37) throw std::runtime_error("item 37");
                             return 0;
                         },
                         [&](std::size_t i, int&) {
                             order.push_back(i);
                             return true;
                         }),
                     std::runtime_error);
        // Only items before the throwing item 37 may be taken, and they must come in order.
        EXPECT_LE(order.size(), 37u);
        for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], i);

        // An exception thrown inside take also reaches the caller.
        EXPECT_THROW(runInOrder<int>(
                         200, workers, [](std::size_t, unsigned) { return 0; },
                         [](std::size_t i, int&) -> bool {
                             if (i == 5) throw std::bad_alloc();
                             return true;
                         }),
                     std::bad_alloc);
    }
}

TEST(InOrderWork, NoItemsAndAllCores) {
    bool called = false;
    // With zero items the run reports completion and calls neither function.
    EXPECT_TRUE(runInOrder<int>(
        0, 8, [&](std::size_t, unsigned) { called = true; return 0; },
        [&](std::size_t, int&) { called = true; return true; }));
    EXPECT_FALSE(called);
    // The default worker count is at least one.
    EXPECT_GE(allCores(), 1u);
}

}  // namespace

#pragma once
// Many independent items worked on by several threads while their results
// are used strictly in item order on the calling thread: a whole library
// written part by part keeps its output as one thread would write it.
#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace tarv {

// "All cores": the threads the machine runs at once, at least 1.
unsigned allCores();

// The scheduling of runInOrder without the results' type: make(i, slot,
// worker) fills slot i % window on a worker thread, take(i, slot) uses it
// on the calling thread; false from take ends the run.
bool runSlotsInOrder(std::size_t count, unsigned workers, std::size_t window,
                     const std::function<void(std::size_t, std::size_t, unsigned)>& make,
                     const std::function<bool(std::size_t, std::size_t)>& take);

// Calls make(i, worker) for every item i in [0, count) on up to `workers`
// threads (worker 0 .. workers - 1, so that each can keep state of its
// own: an open file, a reader's buffers), and take(i, result) on the
// calling thread for i = 0, 1, 2 ... in that order. At most a few results
// per worker wait to be taken, so memory stays bounded however long the
// list. With one worker (or one item) everything runs on the calling
// thread: make(0), take(0), make(1), take(1) ...
// take returning false ends the run: no later item is taken, and items
// being made are finished and dropped. An exception from make or take
// ends the run too and is thrown again here once every thread has ended.
// Returns false when take ended the run.
template <typename Result, typename Make, typename Take>
bool runInOrder(std::size_t count, unsigned workers, Make&& make, Take&& take) {
    if (workers < 1) workers = 1;
    const std::size_t window = std::size_t(workers) * 4;
    std::vector<std::optional<Result>> slots(workers == 1 ? 1 : window);
    return runSlotsInOrder(
        count, workers, slots.size(),
        [&](std::size_t i, std::size_t slot, unsigned worker) { slots[slot].emplace(make(i, worker)); },
        [&](std::size_t i, std::size_t slot) {
            Result result = std::move(*slots[slot]);
            slots[slot].reset();
            return take(i, result);
        });
}

}  // namespace tarv

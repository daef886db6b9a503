/*
 * Runs count items on worker threads that fill a ring of window slots, while the calling thread
 * takes each result in item order. Workers claim the next index under one mutex, wait while they
 * are a full window ahead of what was taken, then mark their slot filled. The caller waits on that
 * slot, takes it, frees it and wakes the workers. A false take or the first exception sets stop;
 * threads are joined before the exception is rethrown.
 */
#include "base/InOrderWork.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace tarv {

// hardware_concurrency may report 0 when unknown; 1 keeps callers from asking for no workers.
unsigned allCores() {
    const unsigned n = std::thread::hardware_concurrency();
    return n ? n : 1;
}

namespace {

// One per run, shared by reference with the workers; its fields are touched only under mutex.
struct SharedState {
    std::mutex mutex;
    std::condition_variable roomFreed;   // workers wait for a free slot
    std::condition_variable slotFilled;  // the calling thread waits for its next item
    std::size_t next = 0;                // the next item to hand out
    std::size_t taken = 0;               // items taken so far
    std::vector<char> filled;            // per slot
    bool stop = false;
    std::exception_ptr error;

    // Keeps the first exception and drops later ones, then wakes both sides so no thread stays
    // waiting.
    void fail(std::exception_ptr e) {
        std::lock_guard<std::mutex> lock(mutex);
        if (!error) error = std::move(e);
        stop = true;
        roomFreed.notify_all();
        slotFilled.notify_all();
    }
};

}  // namespace

bool runSlotsInOrder(std::size_t count, unsigned workers, std::size_t window,
                     const std::function<void(std::size_t, std::size_t, unsigned)>& make,
                     const std::function<bool(std::size_t, std::size_t)>& take) {
    // Make and take alternate here on this thread, with slot 0 and worker 0.
    if (workers <= 1 || count <= 1 || window <= 1) {
        for (std::size_t i = 0; i < count; ++i) {
            make(i, 0, 0);
            if (!take(i, 0)) return false;
        }
        return true;
    }
    SharedState s;
    s.filled.assign(window, 0);
    auto work = [&](unsigned worker) {
        for (;;) {
            std::size_t i;
            {
                std::unique_lock<std::mutex> lock(s.mutex);
                // With window 8 and taken 3, items up to 10 may be made; item 11 waits until item
                // 3 is taken, so its slot is free.
                s.roomFreed.wait(lock, [&] { return s.stop || s.next >= count || s.next < s.taken + window; });
                if (s.stop || s.next >= count) return;
                i = s.next++;
            }
            try {
                // Made outside the lock so that workers run in parallel.
                make(i, i % window, worker);
            } catch (...) {
                s.fail(std::current_exception());
                return;
            }
            std::lock_guard<std::mutex> lock(s.mutex);
            s.filled[i % window] = 1;
            s.slotFilled.notify_all();
        }
    };
    std::vector<std::thread> threads;
    // No more threads than items.
    for (unsigned w = 0; w < workers && w < count; ++w) {
        try {
            threads.emplace_back(work, w);
        } catch (const std::system_error&) {
            break;  // the threads that started do the work
        }
    }
    // No thread at all: this one does it, in order.
    if (threads.empty()) return runSlotsInOrder(count, 1, window, make, take);

    bool completed = true;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t slot = i % window;
        {
            std::unique_lock<std::mutex> lock(s.mutex);
            s.slotFilled.wait(lock, [&] { return s.stop || s.filled[slot]; });
            if (s.stop) break;
        }
        bool go = false;
        try {
            go = take(i, slot);
        } catch (...) {
            s.fail(std::current_exception());
            break;
        }
        std::lock_guard<std::mutex> lock(s.mutex);
        s.filled[slot] = 0;
        // Advancing taken before the notify lets a waiting worker claim its index.
        s.taken = i + 1;
        if (!go) {
            completed = false;
            s.stop = true;
        }
        s.roomFreed.notify_all();
        if (!go) break;
    }
    {
        // Wakes workers still waiting however the loop ended, so the joins below return.
        std::lock_guard<std::mutex> lock(s.mutex);
        s.stop = true;
        s.roomFreed.notify_all();
    }
    for (std::thread& t : threads) t.join();
    if (s.error) std::rethrow_exception(s.error);
    return completed;
}

}  // namespace tarv

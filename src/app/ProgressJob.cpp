/*
 * Runs a job's work on a thread of its own and turns the job's callbacks into what a progress
 * window shows. runJob starts a BackgroundWork and waits up to showAfterMs on its condition
 * variable. Only after that wait does it hand the work to the toolkit's window, which polls
 * progressView until done() turns true. listingJob builds the callbacks over a ReadControl's byte
 * counter and cancel flag.
 */
#include "app/ProgressJob.h"

#include <chrono>
#include <cstdio>

#include "app/AppTexts.h"
#include "base/LineReader.h"

namespace tarv {

namespace {

// Bytes as MiB with one decimal: 1572864 bytes gives "1.5".
std::string mebibytes(uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / 1048576.0);
    return text;
}

}  // namespace

ProgressView progressView(const ProgressJob& job) {
    ProgressView view;
    view.text = job.title;
    if (job.line) view.text += "\n" + job.line();
    const int percent = job.percent ? job.percent() : -1;
    // Clamped: 150 shows as 100, and any negative value as -1, the busy bar.
    view.percent = percent < 0 ? -1 : percent > 100 ? 100 : percent;
    return view;
}

int progressPercent(uint64_t done, uint64_t total) {
    if (total == 0) return -1;
    // Testing done >= total first gives 100 for an overshoot: 50 of 200 gives 25, and 250 of 200
    // gives 100.
    return static_cast<int>(done >= total ? 100 : done * 100 / total);
}

BackgroundWork::BackgroundWork(std::function<void()> work)
    : thread_([this, work = std::move(work)] {
          work();
          // done_ is set under the mutex after the work returns, so a waiter in endsWithin sees it
          // once notify_all wakes it.
          std::lock_guard<std::mutex> lock(mutex_);
          done_ = true;
          ended_.notify_all();
      }) {}

// Joining means runJob returns only once the work has ended, whether or not a window was shown.
BackgroundWork::~BackgroundWork() { thread_.join(); }

bool BackgroundWork::endsWithin(int ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    // A negative wait counts as 0; the predicate returns at once when the work has already ended
    // and ignores spurious wakeups.
    return ended_.wait_for(lock, std::chrono::milliseconds(ms > 0 ? ms : 0), [this] { return done_; });
}

bool BackgroundWork::done() {
    std::lock_guard<std::mutex> lock(mutex_);
    return done_;
}

void runJob(const ProgressJob& job, const std::function<void()>& work,
            const std::function<void(BackgroundWork& running)>& showWindow) {
    BackgroundWork running(work);
    // A short job ends here, before any window could flicker up.
    if (!running.endsWithin(job.showAfterMs)) showWindow(running);
}

ProgressJob listingJob(const std::string& title, uint64_t totalBytes, int showAfterMs, ReadControl& control) {
    ProgressJob job;
    job.title = title;
    job.showAfterMs = showAfterMs;
    // With an unknown total, line and percent stay empty, so the window shows the title alone and
    // a busy bar.
    if (totalBytes > 0) {
        job.line = [&control, totalBytes] {
            return uiText(Text::ListingBytes, mebibytes(control.bytesRead.load()), mebibytes(totalBytes));
        };
        job.percent = [&control, totalBytes] { return progressPercent(control.bytesRead.load(), totalBytes); };
    }
    job.cancel = [&control] { control.cancel = true; };
    return job;
}

}  // namespace tarv

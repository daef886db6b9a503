#pragma once
// A long job off the interface thread, free of any toolkit: the work runs on
// a thread of its own while the interface thread waits, at first without any
// window (a short job shows nothing), then behind a modal progress window
// with the job's title, a line of what it has done so far, a bar (the share
// when the total is known, else only "busy") and Cancel. What the window
// says and when it comes up are decided here, once; a toolkit only shows the
// window (BackgroundRun for Qt, ProgressWindow for Win32). The listing of a
// library and the requests of the online libraries describe their jobs here.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace tarv {

struct ReadControl;

struct ProgressJob {
    std::string title;  // UTF-8, the window's first line
    // The window comes up only when the job runs longer than this (0: at
    // once). Until then the owner takes no input.
    int showAfterMs = 0;
    // Asked on the interface thread while the window is up: the line under
    // the title (UTF-8; none: the title alone) and the share done in
    // percent (none or below 0: unknown).
    std::function<std::string()> line;
    std::function<int()> percent;
    // Cancel was pressed: the job is asked to end (it still runs to its end).
    std::function<void()> cancel;
};

// How often an open progress window looks at its job.
constexpr int kProgressPollMs = 50;

// What the progress window shows at one look.
struct ProgressView {
    std::string text;  // the title, and the job's line below it when it has one
    int percent = -1;  // 0 to 100; -1 while unknown, when the bar only says "busy"
};
ProgressView progressView(const ProgressJob& job);

// The share of total that done is, 0 to 100; -1 while total is unknown (0),
// when a progress bar only says "busy".
int progressPercent(uint64_t done, uint64_t total);

// The work of a job on a thread of its own, from construction on; the
// destructor waits for its end.
class BackgroundWork {
public:
    explicit BackgroundWork(std::function<void()> work);
    ~BackgroundWork();
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;

    // Waits at most ms for the work to end; true when it has.
    bool endsWithin(int ms);
    bool done();

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    std::thread thread_;  // last: it starts once the rest is there
};

// Runs work on a thread of its own and returns once it has ended, however
// it ends. When the work runs longer than job.showAfterMs, showWindow is
// called on this thread with the running work: it shows the modal progress
// window, looks at the job every kProgressPollMs (progressView) and returns
// once running.done(). Until then this thread only waits, so the owner
// window takes no input.
void runJob(const ProgressJob& job, const std::function<void()>& work,
            const std::function<void(BackgroundWork& running)>& showWindow);

// The job of listing a library of totalBytes (0: unknown) through control:
// the MiB read of the total and their share, when the total is known;
// Cancel raises control.cancel. control must outlive the job.
ProgressJob listingJob(const std::string& title, uint64_t totalBytes, int showAfterMs, ReadControl& control);

}  // namespace tarv

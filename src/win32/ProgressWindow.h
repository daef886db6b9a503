#pragma once
// The progress window of a long job (dialog 103): runs the job on a thread
// of its own and, once it takes longer than a moment, shows a modal window
// over the owner with the job's title, a line of what it has done so far, a
// bar (the share when the total is known, else moving on its own) and
// Cancel. Used by the listing of a large library and by the requests of the
// online libraries; what the line says is theirs.
#include <windows.h>

#include <functional>
#include <string>

namespace tarv::win32 {

struct ProgressJob {
    std::string title;  // UTF-8, the window's first line
    // The window comes up only when the job runs longer than this (0: at
    // once). Until then the owner takes no input.
    int showAfterMs = 0;
    // Asked on the interface thread while the window is up: the line under
    // the title (UTF-8; none: the title alone) and the share done in
    // percent (none or -1: unknown).
    std::function<std::string()> line;
    std::function<int()> percent;
    // Cancel was pressed: the job is asked to end (it still runs to its end).
    std::function<void()> cancel;
};

// Runs work on a thread and returns once it has ended, however it ends.
void runWithProgressWindow(HINSTANCE instance, HWND owner, const ProgressJob& job,
                           const std::function<void()>& work);

}  // namespace tarv::win32

#pragma once
// The progress window of a long job on Win32 (dialog 103; ProgressJob
// decides what it says and when it comes up): a modal window over the owner
// with the job's title and line, a bar (the share when the total is known,
// else moving on its own) and Cancel. Used by the listing of a large library
// and by the requests of the online libraries.
#include <windows.h>

#include <functional>

#include "app/ProgressJob.h"

namespace tarv::win32 {

// Runs work on a thread (runJob) and returns once it has ended, however it ends.
void runWithProgressWindow(HINSTANCE instance, HWND owner, const ProgressJob& job,
                           const std::function<void()>& work);

}  // namespace tarv::win32

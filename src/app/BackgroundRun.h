#pragma once
// Running a long job off the interface thread with Qt: the job runs on a
// thread of its own while the interface thread waits, at first without any
// window (a short job shows nothing), then behind a modal progress window
// with a Cancel button. The main window's listing and the online requests
// share it.
#include <QString>
#include <functional>

class QWidget;

namespace tarv {

struct BackgroundRun {
    QString objectName;                  // of the progress window, for tests
    QString title;                       // its first line
    int showAfterMs = 0;                 // how long the job runs before the window comes up
    std::function<QString()> progress;   // a second line, asked every 50 ms (may be empty)
    // The share done, 0 to 100, asked as often; below 0 (or empty) while it
    // is unknown, when the bar only says "busy".
    std::function<int()> percent;
    std::function<void()> cancel;        // Cancel was pressed; the job is to end soon
    std::function<void(QWidget*)> shown; // called once the window is up (tests; may be empty)
};

// Runs job on a thread of its own and returns once it has ended. Until the
// progress window comes up the interface thread only waits, so the window
// takes no input; then the window is modal over owner (may be null).
void runInBackground(QWidget* owner, const BackgroundRun& run, const std::function<void()>& job);

}  // namespace tarv

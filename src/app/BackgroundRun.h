#pragma once
// The progress window of a long job with Qt (ProgressJob decides what it
// says and when it comes up): a modal QProgressDialog with the job's title
// and line, its bar and Cancel. The main window's listing and the online
// requests share it.
#include <QString>
#include <functional>

#include "app/ProgressJob.h"

class QWidget;

namespace tarv {

// Runs work on a thread of its own (runJob) and returns once it has ended;
// the progress window is modal over owner (may be null). objectName names
// the window for tests; shown (may be empty) is called once it is up.
void runInBackground(QWidget* owner, const ProgressJob& job, const QString& objectName,
                     const std::function<void(QWidget*)>& shown, const std::function<void()>& work);

}  // namespace tarv

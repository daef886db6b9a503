#include "app/BackgroundRun.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/AppTexts.h"

namespace tarv {

void runInBackground(QWidget* owner, const BackgroundRun& run, const std::function<void()>& job) {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::thread worker([&] {
        job();
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        ended.notify_all();
    });
    bool finished;
    {
        // A short job ends here, before any window could flicker up.
        std::unique_lock<std::mutex> lock(mutex);
        finished = ended.wait_for(lock, std::chrono::milliseconds(run.showAfterMs), [&] { return done; });
    }
    if (!finished) {
        QProgressDialog progress(owner);
        progress.setObjectName(run.objectName);
        progress.setWindowTitle(QStringLiteral("TarvLibView"));
        progress.setWindowModality(Qt::WindowModal);
        progress.setRange(0, 0);
        progress.setMinimumDuration(0);
        progress.setCancelButtonText(QString::fromUtf8(uiText(Text::Cancel)));
        progress.setAutoClose(false);
        progress.setAutoReset(false);
        progress.setLabelText(run.title);
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&progress, &QProgressDialog::canceled, [&] {
            if (run.cancel) run.cancel();
        });
        QObject::connect(&poll, &QTimer::timeout, [&] {
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (done) {
                    loop.quit();
                    return;
                }
            }
            const int share = run.percent ? run.percent() : -1;
            if (share >= 0) {
                progress.setRange(0, 100);
                progress.setValue(share > 100 ? 100 : share);
            } else if (progress.maximum() != 0) {
                progress.setRange(0, 0);
            }
            if (run.progress) progress.setLabelText(run.title + QStringLiteral("\n") + run.progress());
        });
        poll.start(50);
        progress.show();
        if (run.shown) QTimer::singleShot(0, &progress, [&] { run.shown(&progress); });
        loop.exec();
        poll.stop();
        progress.hide();
    }
    worker.join();
}

}  // namespace tarv

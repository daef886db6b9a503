/*
 * Runs a job's work through runJob while a modal QProgressDialog over the owner shows its
 * progress: a timer polls progressView for the line and the percentage, Cancel is passed to the
 * job's cancel hook, and a local event loop keeps the interface answering until the work reports
 * done.
 */
#include "app/BackgroundRun.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include "app/AppTexts.h"

namespace tarv {

void runInBackground(QWidget* owner, const ProgressJob& job, const QString& objectName,
                     const std::function<void(QWidget*)>& shown, const std::function<void()>& work) {
    runJob(job, work, [&](BackgroundWork& running) {
        QProgressDialog progress(owner);
        progress.setObjectName(objectName);
        progress.setWindowTitle(QStringLiteral("TarvLibView"));
        progress.setWindowModality(Qt::WindowModal);
        // A range of 0..0 makes the bar a busy bar until the job reports a percentage.
        progress.setRange(0, 0);
        progress.setMinimumDuration(0);
        progress.setCancelButtonText(QString::fromUtf8(uiText(Text::Cancel)));
        // Without auto close and auto reset the dialog stays up at 100 per cent until the loop
        // ends and hides it.
        progress.setAutoClose(false);
        progress.setAutoReset(false);
        auto look = [&] {
            const ProgressView now = progressView(job);
            if (now.percent >= 0) {
                progress.setRange(0, 100);
                progress.setValue(now.percent);
            } else if (progress.maximum() != 0) {
                progress.setRange(0, 0);
            }
            progress.setLabelText(QString::fromStdString(now.text));
        };
        // The bar waits for the first look: setting a modal dialog's value
        // handles pending events, which must find the window up.
        progress.setLabelText(QString::fromStdString(progressView(job).text));
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&progress, &QProgressDialog::canceled, [&] {
            if (job.cancel) job.cancel();
        });
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (running.done())
                loop.quit();
            else
                look();
        });
        poll.start(kProgressPollMs);
        progress.show();
        // The zero-delay timer lets shown run from the event loop, after the window is up.
        if (shown) QTimer::singleShot(0, &progress, [&] { shown(&progress); });
        loop.exec();
        poll.stop();
        progress.hide();
    });
}

}  // namespace tarv

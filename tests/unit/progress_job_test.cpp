// What a progress window shows and when it comes up, for every toolkit.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/AppTexts.h"
#include "app/LibraryChooser.h"
#include "app/ProgressJob.h"
#include "base/LineReader.h"

using namespace tarv;

// Without a line or percent callback the text is the title alone and the percent is -1, the "busy"
// bar.
TEST(ProgressJob, TheWindowShowsTheTitleTheLineAndTheShareHeldTo100) {
    ProgressJob job;
    job.title = "T";
    EXPECT_EQ(progressView(job).text, "T");
    EXPECT_EQ(progressView(job).percent, -1);
    int percent = 0;
    job.line = [] { return std::string("line"); };
    job.percent = [&percent] { return percent; };
    // The percent is held to 0..100 above and folded to -1 below, so 130 shows as 100 and -7 shows
    // as -1.
    for (const auto& [given, shown] : {std::pair{0, 0}, {55, 55}, {100, 100}, {130, 100}, {-1, -1}, {-7, -1}}) {
        percent = given;
        EXPECT_EQ(progressView(job).percent, shown) << given;
    }
    // The line follows the title after a newline.
    EXPECT_EQ(progressView(job).text, "T\nline");
}

TEST(ProgressJob, AListingShowsTheMebibytesReadOfTheFileAndTheirShare) {
    const Language saved = uiLanguage();
    setUiLanguage(Language::English);
    ReadControl control;
    control.bytesRead = 3u << 19;  // 1.5 MiB
    // 6u << 20 is the file's size in bytes (6 MiB), and 300 becomes the job's showAfterMs.
    ProgressJob job = listingJob("Listing", 6u << 20, 300, control);
    EXPECT_EQ(job.showAfterMs, 300);
    EXPECT_EQ(progressView(job).text, "Listing\n1.5 of 6.0 MiB");
    // 1.5 of 6 MiB read gives 25.
    EXPECT_EQ(progressView(job).percent, 25);
    // Cancelling the job sets the cancel flag of the control passed to listingJob.
    job.cancel();
    EXPECT_TRUE(control.cancel.load());
    // A size not known: the title alone, and the bar only says "busy".
    const ProgressJob unknown = listingJob("Listing", 0, 300, control);
    EXPECT_EQ(progressView(unknown).text, "Listing");
    EXPECT_EQ(progressView(unknown).percent, -1);
    setUiLanguage(saved);
}

TEST(ProgressJob, ARequestShowsTheBytesReceivedAndCancelReachesItsControl) {
    const Language saved = uiLanguage();
    setUiLanguage(Language::English);
    FetchProgress request;
    const ProgressJob job = request.job("Download");
    EXPECT_EQ(progressView(job).text, "Download\n0 bytes received");
    // 512 of 2048 bytes is 25%, which appears both in the text and as the percent.
    request.control().progress(512, 2048);
    EXPECT_EQ(progressView(job).text, "Download\n512 of 2048 bytes received (25%)");
    EXPECT_EQ(progressView(job).percent, 25);
    EXPECT_FALSE(request.control().cancel->load());
    job.cancel();
    EXPECT_TRUE(request.control().cancel->load());
    setUiLanguage(saved);
}

// The work ends long before 5000 ms, so the window callback never runs.
TEST(ProgressJob, OnlyAJobLongerThanItsDelayShowsAWindowWhichStaysUntilItEnds) {
    ProgressJob job;
    job.showAfterMs = 5000;
    int windows = 0;
    bool ran = false;
    runJob(job, [&] { ran = true; }, [&](BackgroundWork&) { ++windows; });
    EXPECT_TRUE(ran);
    EXPECT_EQ(windows, 0);

    // With no delay the window comes up while the work is still waiting for release.
    job.showAfterMs = 0;
    std::atomic<bool> release{false};
    const auto ui = std::this_thread::get_id();
    std::thread::id worker;
    bool doneWhenShown = true, doneAtEnd = false;
    runJob(
        job,
        [&] {
            worker = std::this_thread::get_id();
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        },
        [&](BackgroundWork& running) {
            ++windows;
            // The work cannot be done yet, because it spins until the window sets release.
            doneWhenShown = running.done();
            release = true;
            // The window waits in steps of kProgressPollMs and returns only once the work has
            // ended.
            while (!running.endsWithin(kProgressPollMs)) {
            }
            doneAtEnd = running.done();
        });
    EXPECT_EQ(windows, 1);
    EXPECT_FALSE(doneWhenShown);
    EXPECT_TRUE(doneAtEnd);
    // The work ran on a thread other than the test's own.
    EXPECT_NE(worker, ui);
}

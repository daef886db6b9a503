#include "win32/ProgressWindow.h"

#include <commctrl.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/AppTexts.h"
#include "win32/Resources.h"
#include "win32/WinText.h"

namespace tarv::win32 {

namespace {

// How often the window looks at the job.
constexpr UINT kPollMs = 50;
constexpr UINT_PTR kPollTimer = 1;

struct Run {
    const ProgressJob* job;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    int shownPercent = -2;  // what the bar shows: -2 nothing yet, -1 moving
    std::wstring shownText;

    bool isDone() {
        std::lock_guard<std::mutex> lock(mutex);
        return done;
    }
};

void showBar(HWND dialog, Run& run, int percent) {
    if (percent > 100) percent = 100;
    if (percent < 0) percent = -1;
    if (percent == run.shownPercent) return;
    HWND bar = GetDlgItem(dialog, IDC_PROGRESS_BAR);
    const LONG_PTR style = GetWindowLongPtrW(bar, GWL_STYLE);
    if (percent < 0) {
        SetWindowLongPtrW(bar, GWL_STYLE, style | PBS_MARQUEE);
        SendMessageW(bar, PBM_SETMARQUEE, TRUE, 40);
    } else {
        if (run.shownPercent < 0) {
            SendMessageW(bar, PBM_SETMARQUEE, FALSE, 0);
            SetWindowLongPtrW(bar, GWL_STYLE, style & ~static_cast<LONG_PTR>(PBS_MARQUEE));
            SendMessageW(bar, PBM_SETRANGE32, 0, 100);
        }
        SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(percent), 0);
    }
    run.shownPercent = percent;
}

void update(HWND dialog, Run& run) {
    std::wstring text = widen(run.job->title);
    if (run.job->line) text += L"\n" + widen(run.job->line());
    if (text != run.shownText) {  // unchanged text is not set again: no flicker
        SetDlgItemTextW(dialog, IDC_PROGRESS_TEXT, text.c_str());
        run.shownText = text;
    }
    showBar(dialog, run, run.job->percent ? run.job->percent() : -1);
}

INT_PTR CALLBACK progressProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* run = reinterpret_cast<Run*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        run = reinterpret_cast<Run*>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        useInterfaceFont(dialog);
        SetWindowTextW(dialog, widen(uiText(Text::Caption)).c_str());
        SetDlgItemTextW(dialog, IDC_PROGRESS_CANCEL, widen(uiText(Text::Cancel)).c_str());
        update(dialog, *run);
        SetTimer(dialog, kPollTimer, kPollMs, nullptr);
        return TRUE;
    case WM_TIMER:
        if (run->isDone()) {
            KillTimer(dialog, kPollTimer);
            EndDialog(dialog, 0);
        } else {
            update(dialog, *run);
        }
        return TRUE;
    case WM_COMMAND:
        // Cancel, Escape or the close box: the job is asked to end; the
        // window stays until it has.
        if (LOWORD(wParam) == IDC_PROGRESS_CANCEL && run->job->cancel) {
            run->job->cancel();
            EnableWindow(GetDlgItem(dialog, IDC_PROGRESS_CANCEL), FALSE);
        }
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

void runWithProgressWindow(HINSTANCE instance, HWND owner, const ProgressJob& job,
                           const std::function<void()>& work) {
    Run run;
    run.job = &job;
    std::thread worker([&] {
        work();
        std::lock_guard<std::mutex> lock(run.mutex);
        run.done = true;
        run.ended.notify_all();
    });
    bool finished;
    {
        // A short job ends here, before any window could flicker up.
        std::unique_lock<std::mutex> lock(run.mutex);
        finished = run.ended.wait_for(lock, std::chrono::milliseconds(job.showAfterMs), [&] { return run.done; });
    }
    if (!finished)
        DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_PROGRESS), owner, progressProc, reinterpret_cast<LPARAM>(&run));
    worker.join();
}

}  // namespace tarv::win32

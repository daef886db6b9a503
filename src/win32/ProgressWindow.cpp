/*
 * Shows a modal progress dialog for as long as runJob's work runs, polling the job on a timer
 * rather than being told of changes. runWithProgressWindow gives runJob a callback that builds a
 * Run and passes it to the dialog as its start parameter. progressProc keeps that Run in the
 * dialog's user slot. On each tick it either closes the dialog once the work is done or refreshes
 * the line and the bar through update and showBar. Run records what is on screen, so only changes
 * reach the controls.
 */
#include "win32/ProgressWindow.h"

#include <commctrl.h>

#include "app/AppTexts.h"
#include "win32/Resources.h"
#include "win32/WinText.h"

namespace tarv::win32 {

namespace {

constexpr UINT_PTR kPollTimer = 1;

struct Run {
    const ProgressJob* job;
    BackgroundWork* running;
    int shownPercent = -2;  // what the bar shows: -2 nothing yet, -1 moving
    std::wstring shownText;
};

// percent: 0 to 100, or -1 (moving).
void showBar(HWND dialog, Run& run, int percent) {
    if (percent == run.shownPercent) return;
    HWND bar = GetDlgItem(dialog, IDC_PROGRESS_BAR);
    const LONG_PTR style = GetWindowLongPtrW(bar, GWL_STYLE);
    if (percent < 0) {
        SetWindowLongPtrW(bar, GWL_STYLE, style | PBS_MARQUEE);
        SendMessageW(bar, PBM_SETMARQUEE, TRUE, 40);
    } else {
        // Leaving the moving state (or the first call, -2) turns the marquee off and sets the
        // range once; e.g. -1 then 30 switches the style, while 30 then 45 only moves the
        // position.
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
    const ProgressView now = progressView(*run.job);
    const std::wstring text = widen(now.text);
    if (text != run.shownText) {  // unchanged text is not set again: no flicker
        SetDlgItemTextW(dialog, IDC_PROGRESS_TEXT, text.c_str());
        run.shownText = text;
    }
    showBar(dialog, run, now.percent);
}

INT_PTR CALLBACK progressProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // The slot is zero until WM_INITDIALOG, so run is null for earlier messages; those fall to
    // default and never dereference it.
    auto* run = reinterpret_cast<Run*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        run = reinterpret_cast<Run*>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        useInterfaceFont(dialog);
        SetWindowTextW(dialog, widen(uiText(Text::Caption)).c_str());
        SetDlgItemTextW(dialog, IDC_PROGRESS_CANCEL, widen(uiText(Text::Cancel)).c_str());
        update(dialog, *run);
        SetTimer(dialog, kPollTimer, kProgressPollMs, nullptr);
        return TRUE;
    case WM_TIMER:
        // The dialog closes only here, so after Cancel it waits for the next tick that finds the
        // work ended.
        if (run->running->done()) {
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
            // Disabled so that cancel is requested only once.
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
    runJob(job, work, [&](BackgroundWork& running) {
        // Run lives on this stack frame; DialogBoxParamW returns only after EndDialog, so the
        // pointer outlives every message.
        Run run{&job, &running, -2, {}};
        DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_PROGRESS), owner, progressProc, reinterpret_cast<LPARAM>(&run));
    });
}

}  // namespace tarv::win32

#include "win32/LibraryWindows.h"

#include <atomic>
#include <thread>

#include "win32/Resources.h"
#include "win32/WinText.h"

namespace tarv::win32 {

namespace {

// Width in pixels the library list scrolls to sideways.
constexpr int kListExtent = 600;
// How often the progress window looks at the request.
constexpr UINT kPollMs = 50;
constexpr UINT_PTR kPollTimer = 1;

// ---- the selection dialog ------------------------------------------------------------

struct SelectionState {
    const std::vector<std::string>* names;
    int selected;
    const std::function<void(int)>* onRightClick;
    WNDPROC listProc = nullptr;
    LibraryDialogAnswer answer;
};

LRESULT CALLBACK listHook(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = reinterpret_cast<SelectionState*>(GetWindowLongPtrW(GetParent(list), DWLP_USER));
    if (!state) return DefWindowProcW(list, message, wParam, lParam);
    if (message == WM_RBUTTONUP) {
        const auto row = SendMessageW(list, LB_GETCURSEL, 0, 0);
        if (row != LB_ERR) {
            (*state->onRightClick)(static_cast<int>(row));
            return 0;  // consumed
        }
    }
    return CallWindowProcW(state->listProc, list, message, wParam, lParam);
}

INT_PTR CALLBACK selectionProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = reinterpret_cast<SelectionState*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        state = reinterpret_cast<SelectionState*>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        SetWindowTextW(dialog, widen(uiText(Text::LibraryDialogTitle)).c_str());
        SetDlgItemTextW(dialog, IDC_SELECT, widen(uiText(Text::LibrarySelect)).c_str());
        SetDlgItemTextW(dialog, IDC_CANCEL, widen(uiText(Text::Cancel)).c_str());
        HWND list = GetDlgItem(dialog, IDC_LIBRARY_LIST);
        // In the chooser's order (it sorts); the box does not sort again.
        for (const std::string& name : *state->names)
            SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shownName(name).c_str()));
        SendMessageW(list, LB_SETHORIZONTALEXTENT, kListExtent, 0);
        SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(state->selected), 0);
        state->listProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(listHook)));
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_SELECT ||
            (LOWORD(wParam) == IDC_LIBRARY_LIST && HIWORD(wParam) == LBN_DBLCLK)) {
            const auto row = SendDlgItemMessageW(dialog, IDC_LIBRARY_LIST, LB_GETCURSEL, 0, 0);
            state->answer.confirmed = true;
            state->answer.index = row == LB_ERR ? -1 : static_cast<int>(row);
            EndDialog(dialog, 0);
        } else if (LOWORD(wParam) == IDC_CANCEL) {
            EndDialog(dialog, 1);
        }
        return TRUE;
    case WM_CLOSE:
        EndDialog(dialog, 1);
        return TRUE;
    default:
        return FALSE;
    }
}

// ---- the progress window ---------------------------------------------------------------

struct ProgressState {
    std::wstring title;
    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};
    std::atomic<uint64_t> received{0};
};

INT_PTR CALLBACK progressProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = reinterpret_cast<ProgressState*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        state = reinterpret_cast<ProgressState*>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        SetWindowTextW(dialog, widen(uiText(Text::Caption)).c_str());
        SetDlgItemTextW(dialog, IDC_PROGRESS_TEXT, state->title.c_str());
        SetDlgItemTextW(dialog, IDC_PROGRESS_CANCEL, widen(uiText(Text::Cancel)).c_str());
        SetTimer(dialog, kPollTimer, kPollMs, nullptr);
        return TRUE;
    case WM_TIMER:
        if (state->done) {
            KillTimer(dialog, kPollTimer);
            EndDialog(dialog, 0);
        } else {
            const std::wstring text = state->title + L"\n" +
                                      widen(uiText(Text::BytesReceived, std::to_string(state->received.load())));
            SetDlgItemTextW(dialog, IDC_PROGRESS_TEXT, text.c_str());
        }
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_PROGRESS_CANCEL) state->cancel = true;  // ends within one wait slice
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

int LibraryWindows::runWithProgress(const std::string& title, const std::function<int(const FetchControl&)>& work) {
    ProgressState state;
    state.title = widen(title);
    FetchControl control;
    control.cancel = &state.cancel;
    control.progress = [&state](uint64_t bytes) { state.received = bytes; };
    int result = 0;
    std::thread worker([&] {
        result = work(control);
        state.done = true;
    });
    // Modal over the main window until the request has ended, however it ends.
    DialogBoxParamW(instance_, MAKEINTRESOURCEW(IDD_PROGRESS), owner_, progressProc,
                    reinterpret_cast<LPARAM>(&state));
    worker.join();
    return result;
}

LibraryDialogAnswer LibraryWindows::showLibraryDialog(const std::vector<std::string>& names, int selected,
                                                      const std::function<void(int)>& onRightClick) {
    SelectionState state{&names, selected, &onRightClick, nullptr, {}};
    DialogBoxParamW(instance_, MAKEINTRESOURCEW(IDD_LIBRARY), owner_, selectionProc,
                    reinterpret_cast<LPARAM>(&state));
    return state.answer;
}

}  // namespace tarv::win32

/*
 * Runs the library selection dialog and the progress window for the library chooser.
 * showLibraryDialog puts a SelectionState on its own stack and hands its address to
 * DialogBoxParamW; selectionProc keeps it in the dialog's DWLP_USER, fills and subclasses the
 * list, and listHook reads it back through the list's parent. Select or a double click writes the
 * answer into the state, which the caller returns once the modal loop ends. runWithProgress passes
 * the work a FetchProgress control and returns the work's result.
 */
#include "win32/LibraryWindows.h"

#include "win32/ProgressWindow.h"
#include "win32/Resources.h"
#include "win32/WinText.h"

namespace tarv::win32 {

namespace {

// Width in pixels the library list scrolls to sideways.
constexpr int kListExtent = 600;


// ---- the selection dialog ------------------------------------------------------------

struct SelectionState {
    // These point at showLibraryDialog's arguments, so they are valid only while its
    // DialogBoxParamW call is running.
    const std::vector<std::string>* names;
    int selected;
    const std::string* note;
    const std::function<void(int)>* onRightClick;
    // The list's own procedure, saved when listHook replaces it; every message the hook does not
    // consume goes on to it.
    WNDPROC listProc = nullptr;
    LibraryDialogAnswer answer;
    HFONT nameFont = nullptr;
};

// Until WM_INITDIALOG has stored the state, the list gets only default handling. A right button
// release calls onRightClick with the selected row and consumes the message; with no selected row
// it goes on to the list as usual.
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
        // DWLP_USER still holds nothing here, so the state comes from lParam, as DialogBoxParamW
        // passed it.
        state = reinterpret_cast<SelectionState*>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        useInterfaceFont(dialog);
        SetWindowTextW(dialog, widen(uiText(Text::LibraryDialogTitle)).c_str());
        SetDlgItemTextW(dialog, IDC_SELECT, widen(uiText(Text::LibrarySelect)).c_str());
        SetDlgItemTextW(dialog, IDC_CANCEL, widen(uiText(Text::Cancel)).c_str());
        HWND list = GetDlgItem(dialog, IDC_LIBRARY_LIST);
        state->nameFont = makeNameFont(dialog);
        if (state->nameFont) SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(state->nameFont), FALSE);
        if (!state->note->empty()) {
            // The note takes the list's top; the list moves down below it.
            HWND note = GetDlgItem(dialog, IDC_LIBRARY_NOTE);
            SetWindowTextW(note, widen(*state->note).c_str());
            RECT noteBox, listBox;
            GetWindowRect(note, &noteBox);
            GetWindowRect(list, &listBox);
            MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&noteBox), 2);
            MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&listBox), 2);
            // The gap below the note is half the note's top offset, so a note at top 8 puts the
            // list 4 pixels below it; a note at top 0 gives a gap of 2. The list keeps its bottom
            // edge and loses height.
            const int top = noteBox.bottom + (noteBox.top > 0 ? noteBox.top / 2 : 2);
            SetWindowPos(list, nullptr, listBox.left, top, listBox.right - listBox.left, listBox.bottom - top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            ShowWindow(note, SW_SHOWNA);
        }
        // In the chooser's order (it sorts); the box does not sort again.
        for (const std::string& name : *state->names)
            SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shownName(name).c_str()));
        SendMessageW(list, LB_SETHORIZONTALEXTENT, kListExtent, 0);
        // Rows tall enough for the font's whole descent: names such as
        // Resistors_ThroughHole keep their underscores.
        SendMessageW(list, LB_SETITEMHEIGHT, 0, rowTextHeight(list) + 4);
        SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(state->selected), 0);
        // The hook goes in after the list is filled and its selection set, and the list's own
        // procedure is kept for forwarding.
        state->listProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(listHook)));
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_SELECT ||
            (LOWORD(wParam) == IDC_LIBRARY_LIST && HIWORD(wParam) == LBN_DBLCLK)) {
            const auto row = SendDlgItemMessageW(dialog, IDC_LIBRARY_LIST, LB_GETCURSEL, 0, 0);
            state->answer.confirmed = true;
            // Confirming with no selected row still counts as confirmed, with index -1.
            state->answer.index = row == LB_ERR ? -1 : static_cast<int>(row);
            // The end codes 0 and 1 are not read; the caller sees only state.answer, which Cancel
            // and close leave untouched.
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

}  // namespace

int LibraryWindows::runWithProgress(const std::string& title, const std::function<int(const FetchControl&)>& work) {
    FetchProgress request;
    int result = 0;
    // Modal over the main window until the request has ended, however it ends.
    runWithProgressWindow(instance_, owner_, request.job(title), [&] { result = work(request.control()); });
    return result;
}

LibraryDialogAnswer LibraryWindows::showLibraryDialog(const std::vector<std::string>& names, int selected,
                                                      const std::string& note,
                                                      const std::function<void(int)>& onRightClick) {
    // The values follow the field order of SelectionState: names, selected, note, onRightClick,
    // listProc, answer, nameFont.
    SelectionState state{&names, selected, &note, &onRightClick, nullptr, {}, nullptr};
    DialogBoxParamW(instance_, MAKEINTRESOURCEW(IDD_LIBRARY), owner_, selectionProc,
                    reinterpret_cast<LPARAM>(&state));
    if (state.nameFont) DeleteObject(state.nameFont);  // the dialog and its list are gone
    return state.answer;
}

}  // namespace tarv::win32

#include "win32/MainWindow.h"

#include <vector>

#include "app/Controller.h"
#include "preview/PreviewRenderer.h"
#include "win32/BitmapSettingsWindow.h"
#include "win32/Resources.h"
#include "win32/WinText.h"

namespace tarv::win32 {

namespace {

// Width in pixels the part list scrolls to sideways.
constexpr int kListExtent = 600;

std::wstring windowText(HWND w) {
    const int n = GetWindowTextLengthW(w);
    std::wstring text(static_cast<std::size_t>(n > 0 ? n : 0) + 1, L'\0');
    const int got = GetWindowTextW(w, text.data(), n + 1);
    text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
    return text;
}

}  // namespace

MainWindow::MainWindow(Controller& controller) : controller_(controller) {}

MainWindow::~MainWindow() {
    if (dialog_) {
        SetWindowLongPtrW(dialog_, DWLP_USER, 0);  // nothing reaches the controller any more
        DestroyWindow(dialog_);
    }
}

bool MainWindow::create(HINSTANCE instance) {
    instance_ = instance;
    dialog_ = CreateDialogParamW(instance, MAKEINTRESOURCEW(IDD_MAIN), nullptr, dialogProc,
                                 reinterpret_cast<LPARAM>(this));
    libraryWindows_.setOwner(instance, dialog_);
    return dialog_ != nullptr;
}

INT_PTR CALLBACK MainWindow::dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        auto* self = reinterpret_cast<MainWindow*>(lParam);
        self->dialog_ = dialog;
        self->initialise();
        return TRUE;
    }
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(dialog, DWLP_USER));
    return self ? self->handle(message, wParam, lParam) : FALSE;
}

LRESULT CALLBACK MainWindow::browseButtonHook(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(GetParent(button), DWLP_USER));
    if (!self) return DefWindowProcW(button, message, wParam, lParam);
    // A right click asks for the online libraries; a left click stays a click.
    if (message == WM_RBUTTONUP) {
        PostMessageW(self->dialog_, kOnlineRequestMessage, 0, 0);
        return 0;
    }
    return CallWindowProcW(self->browseButtonProc_, button, message, wParam, lParam);
}

void MainWindow::initialise() {
    SetWindowTextW(dialog_, widen(uiText(Text::Caption)).c_str());
    SetDlgItemTextW(dialog_, IDC_FILE_LABEL, widen(uiText(Text::FileLabel)).c_str());
    SetDlgItemTextW(dialog_, IDC_MIRROR, widen(uiText(Text::MirrorCheck)).c_str());
    SetDlgItemTextW(dialog_, IDC_COPY, widen(uiText(Text::CopyButton)).c_str());
    SetDlgItemTextW(dialog_, IDC_SETTINGS, widen(uiText(Text::SettingsButton)).c_str());
    SetDlgItemTextW(dialog_, IDC_EXIT, widen(uiText(Text::ExitButton)).c_str());
    // The usage text in the window menu, after a separator.
    HMENU system = GetSystemMenu(dialog_, FALSE);
    InsertMenuW(system, 5, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    InsertMenuW(system, 6, MF_BYPOSITION | MF_STRING, IDM_USAGE, widen(uiText(Text::MenuUsage)).c_str());
    HWND browse = GetDlgItem(dialog_, IDC_BROWSE);
    browseButtonProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(browse, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(browseButtonHook)));
    SendDlgItemMessageW(dialog_, IDC_PARTS, LB_SETHORIZONTALEXTENT, kListExtent, 0);
    SendDlgItemMessageW(dialog_, IDC_LIBRARY, CB_LIMITTEXT, 256, 0);
}

HWND MainWindow::libraryEdit() const {
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    return GetComboBoxInfo(GetDlgItem(dialog_, IDC_LIBRARY), &info) ? info.hwndItem : nullptr;
}

bool MainWindow::translate(MSG& msg) {
    if (!dialog_) return false;
    // Enter in the library field opens the typed library; it is not the
    // dialog's default button (Copy).
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN && msg.hwnd == libraryEdit()) {
        controller_.libraryTextEntered(ansiPath(windowText(msg.hwnd)));
        return true;
    }
    return IsDialogMessageW(dialog_, &msg) != FALSE;
}

INT_PTR MainWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        command(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_DRAWITEM:
        if (wParam == IDC_PREVIEW) {
            drawPreview(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        }
        return FALSE;
    case WM_TIMER:
        if (wParam == kTickTimer) controller_.timerTick();
        return TRUE;
    case WM_SYSCOMMAND:
        if (wParam == IDM_USAGE) controller_.usageRequested();
        return FALSE;  // every other system command keeps its default handling
    case kOnlineRequestMessage:
        controller_.onlineLibraryRequest();
        return TRUE;
    case WM_CLOSE:
        controller_.closeRequested();
        return TRUE;
    case WM_DESTROY:
        controller_.windowClosed();
        PostQuitMessage(0);
        dialog_ = nullptr;
        return TRUE;
    default:
        return FALSE;
    }
}

void MainWindow::command(int id, int notification) {
    switch (id) {
    case IDC_COPY:
        if (notification == BN_CLICKED) controller_.copy();
        break;
    case IDC_EXIT:
        controller_.closeRequested();  // the button, Escape or the close box
        break;
    case IDC_BROWSE:
        if (notification == BN_CLICKED) controller_.browse();
        break;
    case IDC_LIBRARY:
        if (notification == CBN_SELCHANGE) {
            const auto index = SendDlgItemMessageW(dialog_, IDC_LIBRARY, CB_GETCURSEL, 0, 0);
            controller_.libraryChosen(index == CB_ERR ? -1 : static_cast<int>(index));
        }
        break;
    case IDC_PARTS:
        if (notification == LBN_SELCHANGE) {
            const auto row = SendDlgItemMessageW(dialog_, IDC_PARTS, LB_GETCURSEL, 0, 0);
            controller_.partSelected(row == LB_ERR ? -1 : static_cast<int>(row));
        } else if (notification == LBN_DBLCLK) {
            // The click selected the part first; the copy follows.
            PostMessageW(dialog_, WM_COMMAND, MAKEWPARAM(IDC_COPY, BN_CLICKED), 0);
        }
        break;
    case IDC_MIRROR:
        if (notification == BN_CLICKED)
            controller_.mirrorToggled(IsDlgButtonChecked(dialog_, IDC_MIRROR) == BST_CHECKED);
        break;
    case IDC_SETTINGS:
        if (notification == BN_CLICKED) controller_.settings();
        break;
    default:
        break;
    }
}

void MainWindow::drawPreview(const DRAWITEMSTRUCT& item) {
    if (!(item.itemAction & ODA_DRAWENTIRE)) return;
    const int w = item.rcItem.right - item.rcItem.left, h = item.rcItem.bottom - item.rcItem.top;
    canvas_.prepare(w, h, nullptr);
    if (part_)
        tarv::drawPreview(canvas_, *part_);
    else
        canvas_.clear();
    canvas_.copyTo(item.hDC);
}

// ---- what the controller shows ----------------------------------------------------

void MainWindow::fillLibraryCombo(const std::vector<std::string>& entries, int selected) {
    HWND combo = GetDlgItem(dialog_, IDC_LIBRARY);
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (const std::string& entry : entries)
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shownName(entry).c_str()));
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

void MainWindow::setLibrarySelection(int index, const std::string& editText) {
    HWND combo = GetDlgItem(dialog_, IDC_LIBRARY);
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    if (index < 0) SetWindowTextW(combo, shownPath(editText).c_str());
}

void MainWindow::fillPartList(const PartList& entries) {
    HWND list = GetDlgItem(dialog_, IDC_PARTS);
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    // The controller's order is the list's: the box itself does not sort.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::wstring text = shownName(partRowText(controller_.app().libraryKind, entries, i));
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

void MainWindow::selectPart(int row) { SendDlgItemMessageW(dialog_, IDC_PARTS, LB_SETCURSEL, static_cast<WPARAM>(row), 0); }

void MainWindow::setCopyEnabled(bool enabled) {
    EnableWindow(GetDlgItem(dialog_, IDC_COPY), enabled);
    EnableWindow(GetDlgItem(dialog_, IDC_MIRROR), enabled);
}

void MainWindow::showPart(const GroupShape* part) {
    part_ = part;
    HWND preview = GetDlgItem(dialog_, IDC_PREVIEW);
    InvalidateRect(preview, nullptr, FALSE);
    UpdateWindow(preview);
}

bool MainWindow::isForeground() { return GetForegroundWindow() == dialog_; }

void MainWindow::minimise() { CloseWindow(dialog_); }

void MainWindow::restoreAndRaise() {
    OpenIcon(dialog_);
    SetForegroundWindow(dialog_);
    SetWindowPos(dialog_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void MainWindow::startTimer(int periodMs) { SetTimer(dialog_, kTickTimer, static_cast<UINT>(periodMs), nullptr); }

void MainWindow::stopTimer() { KillTimer(dialog_, kTickTimer); }

void MainWindow::closeWindow() { DestroyWindow(dialog_); }

void MainWindow::runBitmapSettings(BitmapSettingsController& dialog) {
    // The part list shows the picture's name before the dialog covers it.
    UpdateWindow(GetDlgItem(dialog_, IDC_PARTS));
    runBitmapSettingsWindow(dialog, instance_, dialog_);
}

}  // namespace tarv::win32

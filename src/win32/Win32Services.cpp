#include "win32/Win32Services.h"

#include <commdlg.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <cwchar>
#include <string>
#include <map>

#include "model/ClipboardWriter.h"
#include "win32/HandOver.h"
#include "win32/HostWindows.h"
#include "win32/Resources.h"
#include "win32/WinText.h"

namespace tarv::win32 {

namespace {

constexpr const char* kMutexName = "TarvListViewMutex";

// ---- message boxes whose buttons speak the interface's language -----------------

HHOOK gBoxHook = nullptr;

constexpr UINT_PTR kCentreButtonsTimer = 0x7A11;

// Centres the box's shown buttons, as a row, in its inside.
void centreBoxButtons(HWND box) {
    struct Span {
        LONG left = LONG_MAX, right = LONG_MIN;
    } span;
    auto forButtons = [box](auto&& f) {
        for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            wchar_t cls[16] = {};
            GetClassNameW(child, cls, 16);
            if (_wcsicmp(cls, L"Button") != 0 || !IsWindowVisible(child)) continue;
            RECT r;
            GetWindowRect(child, &r);
            MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&r), 2);
            f(child, r);
        }
    };
    forButtons([&span](HWND, const RECT& r) {
        span.left = std::min(span.left, r.left);
        span.right = std::max(span.right, r.right);
    });
    if (span.left > span.right) return;
    RECT client;
    GetClientRect(box, &client);
    const LONG shift = (client.right - (span.right - span.left)) / 2 - span.left;
    if (shift == 0) return;
    forButtons([shift](HWND child, const RECT& r) {
        SetWindowPos(child, nullptr, r.left + shift, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    });
}

// Widens the message box about to show so that no line of its text is
// wrapped again (the usage text has its own line breaks; wrapped by the box
// it becomes ragged), as far as the screen allows. The buttons stay centred.
void unwrapBoxText(HWND box) {
    struct Found {
        HWND text = nullptr;
        int length = 0;
    } found;
    EnumChildWindows(
        box,
        [](HWND child, LPARAM data) -> BOOL {
            wchar_t cls[16] = {};
            GetClassNameW(child, cls, 16);
            const int length = GetWindowTextLengthW(child);
            auto* f = reinterpret_cast<Found*>(data);
            if (_wcsicmp(cls, L"Static") == 0 && length > f->length) *f = Found{child, length};
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    if (!found.text) return;
    std::wstring text(static_cast<std::size_t>(found.length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(found.text, text.data(), found.length + 1)));
    HDC dc = GetDC(found.text);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(found.text, WM_GETFONT, 0, 0)));
    RECT need{0, 0, 0, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &need, DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS);
    SelectObject(dc, old);
    ReleaseDC(found.text, dc);
    RECT have, frame;
    GetClientRect(found.text, &have);
    GetWindowRect(box, &frame);
    int grow = need.right - have.right;
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(MonitorFromWindow(box, MONITOR_DEFAULTTONEAREST), &info))
        grow = std::min<int>(grow, (info.rcWork.right - info.rcWork.left) - (frame.right - frame.left) - 16);
    if (grow <= 0) return;
    RECT place;
    GetWindowRect(found.text, &place);
    SetWindowPos(found.text, nullptr, 0, 0, place.right - place.left + grow, place.bottom - place.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(box, nullptr, frame.left - grow / 2, frame.top, frame.right - frame.left + grow,
                 frame.bottom - frame.top, SWP_NOZORDER | SWP_NOACTIVATE);
    centreBoxButtons(box);
    // Some message boxes place their buttons once more while they open:
    // centred again once the box runs.
    SetTimer(box, kCentreButtonsTimer, 1, [](HWND b, UINT, UINT_PTR id, DWORD) {
        KillTimer(b, id);
        centreBoxButtons(b);
    });
}

// Renames the buttons of the message box about to show; MessageBoxW names
// them in the system's language otherwise.
LRESULT CALLBACK boxHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE) {
        HWND box = reinterpret_cast<HWND>(wParam);
        SetDlgItemTextW(box, IDOK, widen(uiText(Text::Ok)).c_str());
        SetDlgItemTextW(box, IDYES, widen(uiText(Text::Yes)).c_str());
        SetDlgItemTextW(box, IDNO, widen(uiText(Text::No)).c_str());
        unwrapBoxText(box);
        UnhookWindowsHookEx(gBoxHook);
        gBoxHook = nullptr;
        return 0;
    }
    return CallNextHookEx(gBoxHook, code, wParam, lParam);
}

int showBox(HWND owner, const std::string& text, UINT type) {
    gBoxHook = SetWindowsHookExW(WH_CBT, boxHook, nullptr, GetCurrentThreadId());
    int r = MessageBoxW(owner ? owner : GetDesktopWindow(), widen(text).c_str(), widen(uiText(Text::Caption)).c_str(),
                        type);
    if (gBoxHook) {
        UnhookWindowsHookEx(gBoxHook);
        gBoxHook = nullptr;
    }
    return r;
}

// ---- timers --------------------------------------------------------------------------

std::map<UINT_PTR, std::function<void()>>& pendingActions() {
    static std::map<UINT_PTR, std::function<void()>> actions;
    return actions;
}

void CALLBACK runPending(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    auto& actions = pendingActions();
    auto it = actions.find(id);
    if (it == actions.end()) return;
    std::function<void()> action = std::move(it->second);
    actions.erase(it);
    action();
}

// ---- menus -----------------------------------------------------------------------------

HMENU buildMenu(const std::vector<MenuItem>& items) {
    HMENU menu = CreatePopupMenu();
    for (const MenuItem& item : items) {
        if (!item.submenu.empty()) {
            AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(buildMenu(item.submenu)), widen(item.text).c_str());
        } else if (item.command == 0 && item.text.empty()) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        } else {
            UINT flags = MF_STRING | (item.checkable && item.checked ? MF_CHECKED : MF_UNCHECKED);
            AppendMenuW(menu, flags, static_cast<UINT_PTR>(item.command), widen(item.text).c_str());
        }
    }
    return menu;
}

}  // namespace

// ---- questions -------------------------------------------------------------------------

void Win32Questions::message(const std::string& text) { showBox(owner_, text, MB_OK); }

bool Win32Questions::askYesNo(const std::string& text) { return showBox(owner_, text, MB_YESNO) == IDYES; }

std::optional<std::string> Win32Questions::openFile(const std::vector<texts::FileFilter>& filters,
                                                    const std::string& initialFolder,
                                                    const std::string& initialFile) {
    // Pairs of zero-ended texts, ended by one more zero.
    std::wstring filter;
    for (const texts::FileFilter& f : filters) filter += widen(f.name) + L'\0' + widen(f.patterns) + L'\0';
    filter += L'\0';
    // Paths are UTF-8 here; the W function takes any name the system has.
    std::wstring buffer = widen(initialFile).substr(0, MAX_PATH - 1);
    buffer.resize(32768, L'\0');
    const std::wstring folder = widen(initialFolder);
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner_ ? owner_ : GetDesktopWindow();
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (!GetOpenFileNameW(&ofn)) return std::nullopt;
    return narrow(std::wstring(buffer.c_str()));
}

int Win32Questions::chooseFromMenu(const std::vector<MenuItem>& items) {
    HMENU menu = buildMenu(items);
    POINT at;
    GetCursorPos(&at);
    HWND owner = owner_ ? owner_ : GetDesktopWindow();
    // The owner must be in front, or the menu does not close when the user
    // clicks elsewhere.
    SetForegroundWindow(owner);
    int command = static_cast<int>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN | TPM_TOPALIGN, at.x, at.y, 0, owner, nullptr));
    DestroyMenu(menu);  // and its submenus
    return command;
}

// ---- services --------------------------------------------------------------------------

int Win32Services::putClipboard(const std::vector<uint8_t>& block) {
    static const UINT format = RegisterClipboardFormatA(kClipboardFormatName);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, block.size());
    if (!memory) return -2;
    void* bytes = GlobalLock(memory);
    if (!bytes) {
        GlobalFree(memory);
        return -3;
    }
    std::memcpy(bytes, block.data(), block.size());
    GlobalUnlock(memory);
    if (!OpenClipboard(clipboardOwner_)) {
        GlobalFree(memory);
        return -4;
    }
    if (!EmptyClipboard() || !SetClipboardData(format, memory)) {
        GlobalFree(memory);
        CloseClipboard();
        return -5;
    }
    CloseClipboard();  // the clipboard owns the block now
    return 0;
}

// The host editor's window is reached directly here; the Wine setting is
// for the Linux viewer.
void Win32Services::handOffToHost(const std::string&, std::function<void(HandOff)> done) {
    done(handOffToHostWindow() ? HandOff::Taken : HandOff::NoHost);
}

bool Win32Services::isKeyDown(int vk) {
    // GetAsyncKeyState sees the key whatever window is in front.
    return vk > 0 && vk < 256 && (GetAsyncKeyState(vk) & 0x8000) != 0;
}

void Win32Services::runAfter(int delayMs, std::function<void()> action) {
    // A thread timer: delivered through the message loop, also inside the
    // loops of message boxes and menus.
    UINT_PTR id = SetTimer(nullptr, 0, static_cast<UINT>(delayMs > 0 ? delayMs : USER_TIMER_MINIMUM), runPending);
    if (id) pendingActions()[id] = std::move(action);
}

bool Win32Services::acquireSingleInstance() {
    // Held (never closed) for the life of the process.
    HANDLE mutex = CreateMutexA(nullptr, FALSE, kMutexName);
    if (mutex && GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return false;
    }
    return true;
}

void Win32Services::activateRunningInstance() {
    // By its window class: the title names the library on show.
    if (HWND running = findTopOwnerWithClass(TARV_MAIN_CLASS)) bringToFront(running);
}

bool Win32Services::handOverToRunningInstance(const std::string& file) { return handOverToViewer(file); }

void Win32Services::listenForHandOver(std::function<void(const std::string& file)> onFile) {
    handOverListener_ = std::move(onFile);
}

void Win32Services::handOverArrived(const std::string& file) {
    // The sender waits for the answer to WM_COPYDATA; what the file starts
    // (a listing) must not keep it waiting.
    runAfter(0, [this, file] {
        if (handOverListener_) handOverListener_(file);
    });
}

}  // namespace tarv::win32

#include "win32/MainWindow.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <iterator>

#include "app/Controller.h"
#include "app/MainLayout.h"
#include "app/PartFilter.h"
#include "preview/PreviewRenderer.h"
#include "readers/Library.h"
#include "win32/BitmapSettingsWindow.h"
#include "win32/HandOver.h"
#include "win32/ProgressWindow.h"
#include "win32/Resources.h"
#include "win32/Win32Services.h"
#include "win32/WinText.h"

namespace tarv::win32 {

namespace {

// The part list's column is as wide as its widest name, measured among this
// many of the longest names (a library may list a hundred thousand), so it
// scrolls sideways only when a name does not fit.
constexpr std::size_t kMeasuredNames = 256;
// Room beside the text that the list view draws in a row.
constexpr int kRowTextMargin = 12;

// The DPI of the screen the window is on: GetDpiForWindow where Windows has
// it (10, version 1607 on), else the system's.
UINT windowDpi(HWND window) {
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    static const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (getDpiForWindow) {
        const UINT dpi = getDpiForWindow(window);
        if (dpi > 0) return dpi;
    }
    HDC dc = GetDC(nullptr);
    const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSX) : 96;
    if (dc) ReleaseDC(nullptr, dc);
    return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

// Windows would scale the dialog's template controls and font itself when
// it moves to a screen of another DPI, but not the layout made here: this
// window scales everything itself (WM_DPICHANGED).
void scaleDialogOurselves(HWND dialog) {
    using SetBehaviourFn = BOOL(WINAPI*)(HWND, int, int);
    static const auto setBehaviour = reinterpret_cast<SetBehaviourFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetDialogDpiChangeBehavior")));
    constexpr int kDisableAll = 1;  // DDC_DISABLE_ALL
    if (setBehaviour) setBehaviour(dialog, kDisableAll, kDisableAll);
}

// Moves place (a window frame) onto the work area where it sticks out, its
// top left corner last, so that the title bar stays reachable.
void keepInside(RECT& place, const RECT& work) {
    if (place.right > work.right) OffsetRect(&place, work.right - place.right, 0);
    if (place.left < work.left) OffsetRect(&place, work.left - place.left, 0);
    if (place.bottom > work.bottom) OffsetRect(&place, 0, work.bottom - place.bottom);
    if (place.top < work.top) OffsetRect(&place, 0, work.top - place.top);
}

// The control of each place of the shared layout (app/MainLayout.h).
int controlId(MainControl control) {
    switch (control) {
    case MainControl::FileLabel: return IDC_FILE_LABEL;
    case MainControl::Library: return IDC_LIBRARY;
    case MainControl::Browse: return IDC_BROWSE;
    case MainControl::Mirror: return IDC_MIRROR;
    case MainControl::Copy: return IDC_COPY;
    case MainControl::Settings: return IDC_SETTINGS;
    case MainControl::Exit: return IDC_EXIT;
    case MainControl::Filter: return IDC_FILTER;
    case MainControl::FilterCount: return IDC_FILTER_COUNT;
    case MainControl::Parts: return IDC_PARTS;
    case MainControl::Preview: return IDC_PREVIEW;
    case MainControl::Status: return IDC_STATUS;
    }
    return 0;
}

std::wstring windowText(HWND w) {
    const int n = GetWindowTextLengthW(w);
    std::wstring text(static_cast<std::size_t>(n > 0 ? n : 0) + 1, L'\0');
    const int got = GetWindowTextW(w, text.data(), n + 1);
    text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
    return text;
}

// A dialog procedure's answer to a message that wants one.
INT_PTR answer(HWND dialog, LRESULT result) {
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, result);
    return TRUE;
}

}  // namespace

MainWindow::MainWindow(Controller& controller, Win32Services& services)
    : controller_(controller), services_(services) {}

MainWindow::~MainWindow() {
    if (dialog_) {
        SetWindowLongPtrW(dialog_, DWLP_USER, 0);  // nothing reaches the controller any more
        DestroyWindow(dialog_);
    }
    if (rowHeight_) ImageList_Destroy(rowHeight_);
    if (nameFont_) DeleteObject(nameFont_);
    if (scaledFont_) DeleteObject(scaledFont_);
}

bool MainWindow::create(HINSTANCE instance, int show) {
    instance_ = instance;
    showCommand_ = show;
    // The dialog's own class: a dialog's, with the program's icon, so that a
    // second start finds this window by class whatever its title says.
    WNDCLASSEXW dialogClass{};
    dialogClass.cbSize = sizeof dialogClass;
    if (!GetClassInfoExW(nullptr, MAKEINTRESOURCEW(32770), &dialogClass)) return false;
    dialogClass.hInstance = instance;
    dialogClass.lpszClassName = L"" TARV_MAIN_CLASS;
    dialogClass.hIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_PROGRAM), IMAGE_ICON,
                                                      GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
    dialogClass.hIconSm =
        static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_PROGRAM), IMAGE_ICON,
                                      GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    if (!RegisterClassExW(&dialogClass)) return false;
    // The preview: double clicks, and its own painting.
    WNDCLASSEXW previewClass{};
    previewClass.cbSize = sizeof previewClass;
    previewClass.style = CS_DBLCLKS;
    previewClass.lpfnWndProc = previewProc;
    previewClass.hInstance = instance;
    previewClass.lpszClassName = L"" TARV_PREVIEW_CLASS;
    if (!RegisterClassExW(&previewClass)) return false;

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
        useInterfaceFont(dialog);
        self->initialise();
        return TRUE;
    }
    if (message == WM_MEASUREITEM && wParam == IDC_LIBRARY) {
        // Asked while the controls are made, before WM_INITDIALOG: the
        // combo's rows and field as tall as its font needs.
        auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        measure->itemHeight = static_cast<UINT>(rowTextHeight(dialog) + 2);
        return answer(dialog, TRUE);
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

LRESULT CALLBACK MainWindow::previewProc(HWND preview, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(GetParent(preview), DWLP_USER));
    // Messages of its making, before the dialog is ready, take their defaults.
    if (!self || !self->dialog_) return DefWindowProcW(preview, message, wParam, lParam);
    return self->previewMessage(preview, message, wParam, lParam);
}

void MainWindow::initialise() {
    SetWindowTextW(dialog_, widen(uiText(Text::Caption)).c_str());
    SetDlgItemTextW(dialog_, IDC_FILE_LABEL, widen(uiText(Text::FileLabel)).c_str());
    SetDlgItemTextW(dialog_, IDC_MIRROR, widen(uiText(Text::MirrorCheck)).c_str());
    SetDlgItemTextW(dialog_, IDC_COPY, widen(uiText(Text::CopyButton)).c_str());
    SetDlgItemTextW(dialog_, IDC_SETTINGS, widen(uiText(Text::SettingsButton)).c_str());
    SetDlgItemTextW(dialog_, IDC_EXIT, widen(uiText(Text::ExitButton)).c_str());
    SendMessageW(item(IDC_FILTER), EM_SETCUEBANNER, TRUE,
                 reinterpret_cast<LPARAM>(widen(uiText(Text::FilterPlaceholder)).c_str()));
    // The usage text in the window menu, after a separator (the settings
    // menu leaves it out: hasUsageInWindowMenu).
    HMENU system = GetSystemMenu(dialog_, FALSE);
    InsertMenuW(system, 5, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    InsertMenuW(system, 6, MF_BYPOSITION | MF_STRING, IDM_USAGE, widen(uiText(Text::MenuUsage)).c_str());
    HWND browse = item(IDC_BROWSE);
    browseButtonProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(browse, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(browseButtonHook)));
    SendMessageW(item(IDC_LIBRARY), CB_LIMITTEXT, 256, 0);
    // Part and library names in the unsmoothed font, so every underscore shows.
    createdDpi_ = dpi_ = windowDpi(dialog_);
    scaleDialogOurselves(dialog_);
    nameFont_ = makeNameFont(dialog_);
    if (nameFont_)
        for (int id : {IDC_LIBRARY, IDC_FILTER, IDC_PARTS})
            SendMessageW(item(id), WM_SETFONT, reinterpret_cast<WPARAM>(nameFont_), FALSE);

    // The part list: one column as wide as the defined list's extent, rows
    // tall enough for the whole descent of the font (an empty image list of
    // that height sets it), so that an underscore stays inside its row.
    HWND list = item(IDC_PARTS);
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH;
    column.cx = 0;  // set by layoutControls from the list and its names
    ListView_InsertColumn(list, 0, &column);
    rowHeight_ = ImageList_Create(1, rowTextHeight(list) + 4, ILC_COLOR, 0, 0);
    ListView_SetImageList(list, rowHeight_, LVSIL_SMALL);

    // The window's smallest size is its defined one; the place it has now
    // (centred) is its place until one is remembered.
    rememberNormalGeometry();
    layoutControls();
    RECT previewBox;
    GetClientRect(item(IDC_PREVIEW), &previewBox);
    controller_.preview().resized(previewBox.right, previewBox.bottom);
}

HWND MainWindow::libraryEdit() const {
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    return GetComboBoxInfo(item(IDC_LIBRARY), &info) ? info.hwndItem : nullptr;
}

bool MainWindow::translate(MSG& msg) {
    if (!dialog_) return false;
    if (msg.message == WM_KEYDOWN) {
        // Enter in the library field opens the typed library; it is not the
        // dialog's default button (Copy).
        if (msg.wParam == VK_RETURN && msg.hwnd == libraryEdit()) {
            controller_.libraryTextEntered(typedPath(windowText(msg.hwnd)));
            return true;
        }
        // F1 as the key message: a tap shorter than the timer's period would
        // slip between two looks at the key state. Not again while held.
        if (msg.wParam == VK_F1 && (msg.lParam & (1L << 30)) == 0 &&
            (msg.hwnd == dialog_ || IsChild(dialog_, msg.hwnd))) {
            controller_.usageRequested();
            return true;
        }
        // Down (or Enter) in the filter box moves into the list.
        if ((msg.wParam == VK_DOWN || msg.wParam == VK_RETURN) && msg.hwnd == item(IDC_FILTER)) {
            controller_.partListEntered();
            return true;
        }
    }
    // The wheel zooms the preview under the mouse, whichever control has the
    // keyboard focus (Windows gives the wheel to that one).
    if (msg.message == WM_MOUSEWHEEL) {
        POINT at{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
        HWND preview = item(IDC_PREVIEW);
        if (WindowFromPoint(at) == preview) {
            ScreenToClient(preview, &at);
            controller_.preview().wheel(GET_WHEEL_DELTA_WPARAM(msg.wParam) / double(WHEEL_DELTA), at.x, at.y);
            return true;
        }
    }
    return IsDialogMessageW(dialog_, &msg) != FALSE;
}

INT_PTR MainWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        command(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_NOTIFY:
        notify(*reinterpret_cast<const NMHDR*>(lParam));
        return TRUE;
    case WM_DRAWITEM:
        if (wParam == IDC_LIBRARY) {
            drawLibraryEntry(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        }
        return FALSE;
    case WM_SIZE:
        layoutControls();
        rememberNormalGeometry();
        return TRUE;
    case WM_MOVE:
        rememberNormalGeometry();
        return TRUE;
    case WM_DPICHANGED: {
        // On a screen of another DPI: fonts, rows and layout at that DPI, in
        // the place Windows suggests.
        dpi_ = HIWORD(wParam);
        rescaleFonts();
        const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(dialog_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        layoutControls();
        return TRUE;
    }
    case WM_GETMINMAXINFO: {
        // The defined layout is the smallest size.
        const SIZE frame = frameSizeFor(definedClientSize());
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize.x = frame.cx;
        info->ptMinTrackSize.y = frame.cy;
        return TRUE;
    }
    case WM_TIMER:
        if (wParam == kTickTimer) controller_.timerTick();
        return TRUE;
    case WM_COPYDATA: {
        // A later start hands a file over.
        const std::optional<std::string> file =
            acceptHandOver(reinterpret_cast<HWND>(wParam), *reinterpret_cast<const COPYDATASTRUCT*>(lParam));
        if (!file) return answer(dialog_, FALSE);
        services_.handOverArrived(*file);
        return answer(dialog_, TRUE);
    }
    case WM_ENTERMENULOOP:
        menuOpen_ = true;
        return FALSE;
    case WM_EXITMENULOOP:
        menuOpen_ = false;
        return FALSE;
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
    case IDC_FILTER:
        if (notification == EN_CHANGE && !quietFilter_)
            controller_.filterChanged(narrow(windowText(item(IDC_FILTER))));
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

void MainWindow::notify(const NMHDR& header) {
    if (header.idFrom != IDC_PARTS) return;
    switch (header.code) {
    case LVN_GETDISPINFOW: {
        // A row is decoded only when the list draws it.
        auto& info = reinterpret_cast<NMLVDISPINFOW&>(const_cast<NMHDR&>(header));
        if (!(info.item.mask & LVIF_TEXT)) return;
        rowText_ = widen(rows_.text(info.item.iItem));
        info.item.pszText = rowText_.data();  // lives until the list asks again
        return;
    }
    case LVN_ITEMCHANGED: {
        const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
        if (quietSelection_ || change.iItem < 0 || !(change.uChanged & LVIF_STATE)) return;
        if ((change.uNewState & LVIS_SELECTED) && !(change.uOldState & LVIS_SELECTED))
            controller_.partSelected(rows_.listRow(change.iItem));
        return;
    }
    case NM_DBLCLK: {
        // The click selected the part first; the copy follows.
        const auto& click = reinterpret_cast<const NMITEMACTIVATE&>(header);
        if (click.iItem >= 0) PostMessageW(dialog_, WM_COMMAND, MAKEWPARAM(IDC_COPY, BN_CLICKED), 0);
        return;
    }
    default:
        return;
    }
}

// ---- layout, place and size -------------------------------------------------------

RECT MainWindow::dialogUnitsToPixels(int x, int y, int w, int h) const {
    RECT r{x, y, x + w, y + h};
    MapDialogRect(dialog_, &r);
    // The dialog font was made for the DPI the window was created at; it
    // has moved to a screen of another DPI since.
    if (dpi_ != createdDpi_ && createdDpi_ > 0) {
        auto scale = [this](LONG v) { return static_cast<LONG>(MulDiv(v, static_cast<int>(dpi_), static_cast<int>(createdDpi_))); };
        r = RECT{scale(r.left), scale(r.top), scale(r.right), scale(r.bottom)};
    }
    return r;
}

SIZE MainWindow::definedClientSize() const {
    const RECT r = dialogUnitsToPixels(0, 0, kMainClientWidth, kMainClientHeight);
    return SIZE{r.right, r.bottom};
}

SIZE MainWindow::frameSizeFor(SIZE client) const {
    RECT r{0, 0, client.cx, client.cy};
    AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongPtrW(dialog_, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(dialog_, GWL_EXSTYLE)));
    return SIZE{r.right - r.left, r.bottom - r.top};
}

void MainWindow::layoutControls() {
    RECT client;
    GetClientRect(dialog_, &client);
    if (client.right <= 0 || client.bottom <= 0) return;  // minimised
    const SIZE defined = definedClientSize();
    const int dw = client.right - defined.cx, dh = client.bottom - defined.cy;
    HDWP moves = BeginDeferWindowPos(static_cast<int>(kMainControlCount));
    for (const MainPlace& p : kMainLayout) {
        // The combo box's height is that of its drop-down list.
        const RECT r = dialogUnitsToPixels(p.x, p.y, p.w, p.control == MainControl::Library ? kLibraryDropHeight : p.h);
        const PixelRect at = placeMainControl(p, {r.left, r.top, r.right - r.left, r.bottom - r.top}, dw, dh);
        if (moves)
            moves = DeferWindowPos(moves, item(controlId(p.control)), nullptr, at.x, at.y, at.w, at.h,
                                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
    }
    if (moves) EndDeferWindowPos(moves);
    // Every control drawn afresh at its new place: bits copied from the old
    // places show buttons cut in half.
    RedrawWindow(dialog_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    fitNameColumn();
}

int MainWindow::widestNameWidth() const {
    const PartList* parts = rows_.list();
    if (!parts || parts->empty()) return 0;
    std::vector<std::size_t> rows(parts->size());
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = i;
    auto length = [parts](std::size_t i) { return (*parts)[i].size() + parts->label(i).size(); };
    if (rows.size() > kMeasuredNames) {
        std::nth_element(rows.begin(), rows.begin() + kMeasuredNames, rows.end(),
                         [&](std::size_t a, std::size_t b) { return length(a) > length(b); });
        rows.resize(kMeasuredNames);
    }
    HWND list = item(IDC_PARTS);
    HDC dc = GetDC(list);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(list, WM_GETFONT, 0, 0)));
    int widest = 0;
    for (std::size_t row : rows) {
        const std::wstring text = shownName(partRowText(controller_.app().libraryKind, *parts, row));
        SIZE size{};
        if (GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size)) widest = std::max<int>(widest, size.cx);
    }
    SelectObject(dc, old);
    ReleaseDC(list, dc);
    return widest + kRowTextMargin;
}

void MainWindow::fitNameColumn() {
    // The column fills the list, and is wider only for a name that needs it:
    // no sideways scroll bar otherwise.
    HWND list = item(IDC_PARTS);
    RECT box;
    GetClientRect(list, &box);
    ListView_SetColumnWidth(list, 0, std::max<int>(nameWidth_, box.right));
}

void MainWindow::rescaleFonts() {
    // The template's font (or the interface font) as made at createdDpi_.
    HFONT made = reinterpret_cast<HFONT>(SendMessageW(dialog_, WM_GETFONT, 0, 0));
    if (!madeFontKnown_) {
        if (!made || GetObjectW(made, sizeof madeFont_, &madeFont_) != sizeof madeFont_) return;
        madeFontKnown_ = true;
    }
    LOGFONTW font = madeFont_;
    font.lfHeight = MulDiv(font.lfHeight, static_cast<int>(dpi_), static_cast<int>(createdDpi_));
    HFONT scaled = CreateFontIndirectW(&font);
    if (!scaled) return;
    SendMessageW(dialog_, WM_SETFONT, reinterpret_cast<WPARAM>(scaled), FALSE);
    for (const MainPlace& p : kMainLayout)
        SendMessageW(item(controlId(p.control)), WM_SETFONT, reinterpret_cast<WPARAM>(scaled), FALSE);
    HFONT names = makeNameFont(dialog_);
    if (names)
        for (int id : {IDC_LIBRARY, IDC_FILTER, IDC_PARTS})
            SendMessageW(item(id), WM_SETFONT, reinterpret_cast<WPARAM>(names), FALSE);
    if (scaledFont_) DeleteObject(scaledFont_);
    scaledFont_ = scaled;
    if (names) {
        if (nameFont_) DeleteObject(nameFont_);
        nameFont_ = names;
    }
    // Rows as tall as the new font needs, the column as wide as its names.
    HWND list = item(IDC_PARTS);
    HIMAGELIST rows = ImageList_Create(1, rowTextHeight(list) + 4, ILC_COLOR, 0, 0);
    if (rows) {
        ListView_SetImageList(list, rows, LVSIL_SMALL);
        if (rowHeight_) ImageList_Destroy(rowHeight_);
        rowHeight_ = rows;
    }
    nameWidth_ = widestNameWidth();
    RedrawWindow(dialog_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void MainWindow::rememberNormalGeometry() {
    if (IsZoomed(dialog_) || IsIconic(dialog_)) return;
    RECT client;
    GetWindowRect(dialog_, &normalFrame_);
    GetClientRect(dialog_, &client);
    normalClient_ = SIZE{client.right, client.bottom};
}

void MainWindow::setWindowGeometry(const WindowGeometry& g) {
    maximiseOnShow_ = g.valid && g.maximised;
    if (!g.valid) return;  // centred at the defined size, as made
    const SIZE defined = definedClientSize();
    const SIZE frame = frameSizeFor(SIZE{std::max<LONG>(g.width, defined.cx), std::max<LONG>(g.height, defined.cy)});
    RECT place{g.x, g.y, g.x + frame.cx, g.y + frame.cy};
    // A place off every screen (a screen since removed) is not used.
    bool onScreen = false;
    if (HMONITOR monitor = MonitorFromRect(&place, MONITOR_DEFAULTTONULL)) {
        MONITORINFO info{};
        info.cbSize = sizeof info;
        RECT common;
        onScreen = GetMonitorInfoW(monitor, &info) && IntersectRect(&common, &place, &info.rcWork) &&
                   common.right - common.left >= 64 && common.bottom - common.top >= 16;
    }
    if (!onScreen) {
        RECT work;
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        OffsetRect(&place, (work.left + work.right - frame.cx) / 2 - place.left,
                   (work.top + work.bottom - frame.cy) / 2 - place.top);
    } else if (HMONITOR monitor = MonitorFromRect(&place, MONITOR_DEFAULTTONEAREST)) {
        // Remembered at another DPI (or on a larger screen), the window may
        // now be larger than it was: the whole of it on its screen.
        MONITORINFO info{};
        info.cbSize = sizeof info;
        if (GetMonitorInfoW(monitor, &info)) keepInside(place, info.rcWork);
    }
    SetWindowPos(dialog_, nullptr, place.left, place.top, frame.cx, frame.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    rememberNormalGeometry();
}

WindowGeometry MainWindow::windowGeometry() {
    WindowGeometry g;
    g.x = normalFrame_.left;
    g.y = normalFrame_.top;
    g.width = normalClient_.cx;
    g.height = normalClient_.cy;
    g.maximised = dialog_ && IsZoomed(dialog_);
    g.valid = g.width > 0 && g.height > 0;
    return g;
}

void MainWindow::showWindow() {
    ShowWindow(dialog_, maximiseOnShow_ ? SW_SHOWMAXIMIZED : showCommand_);
    UpdateWindow(dialog_);
}

// ---- the library combo -------------------------------------------------------------

void MainWindow::fillLibraryCombo(const std::vector<std::string>& entries, int selected) {
    HWND combo = item(IDC_LIBRARY);
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (const std::string& entry : entries)
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shownName(entry).c_str()));
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

void MainWindow::setLibrarySelection(int index, const std::string& editText) {
    HWND combo = item(IDC_LIBRARY);
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    if (index < 0) SetWindowTextW(combo, shownPath(editText).c_str());
}

void MainWindow::markRecentLibraries(int firstRecent) {
    firstRecent_ = firstRecent;
    InvalidateRect(item(IDC_LIBRARY), nullptr, FALSE);
}

void MainWindow::drawLibraryEntry(const DRAWITEMSTRUCT& draw) {
    if (draw.itemID == static_cast<UINT>(-1)) return;
    const bool selected = (draw.itemState & ODS_SELECTED) != 0;
    FillRect(draw.hDC, &draw.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    const auto length = SendMessageW(draw.hwndItem, CB_GETLBTEXTLEN, draw.itemID, 0);
    std::wstring text(static_cast<std::size_t>(length > 0 ? length : 0) + 1, L'\0');
    if (length > 0) SendMessageW(draw.hwndItem, CB_GETLBTEXT, draw.itemID, reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length > 0 ? length : 0));
    SetBkMode(draw.hDC, TRANSPARENT);
    SetTextColor(draw.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT box = draw.rcItem;
    box.left += 2;
    box.right -= 4;
    // Recent libraries, below the favourites, carry a mark at their right
    // end, in the list only (the field shows the path alone).
    const bool inList = !(draw.itemState & ODS_COMBOBOXEDIT);
    if (inList && static_cast<int>(draw.itemID) >= firstRecent_) {
        const std::wstring mark = widen(uiText(Text::RecentMark));
        RECT markBox = box;
        DrawTextW(draw.hDC, mark.c_str(), static_cast<int>(mark.size()), &markBox,
                  DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        const int markWidth = markBox.right - markBox.left;
        markBox = box;
        SetTextColor(draw.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_GRAYTEXT));
        DrawTextW(draw.hDC, mark.c_str(), static_cast<int>(mark.size()), &markBox,
                  DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        SetTextColor(draw.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        box.right -= markWidth + 6;
    }
    DrawTextW(draw.hDC, text.c_str(), static_cast<int>(text.size()), &box,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_PATH_ELLIPSIS);
    if (draw.itemState & ODS_FOCUS) DrawFocusRect(draw.hDC, &draw.rcItem);
}

// ---- the part list -------------------------------------------------------------------

void MainWindow::fillPartList(const PartList& entries) {
    HWND list = item(IDC_PARTS);
    rows_.setList(&entries, controller_.app().libraryKind);
    quietSelection_ = true;
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemCountEx(list, static_cast<int>(entries.size()), 0);
    quietSelection_ = false;
    nameWidth_ = widestNameWidth();
    fitNameColumn();
    // A newly listed library opens at its top.
    if (!entries.empty()) ListView_EnsureVisible(list, 0, FALSE);
    ListView_Scroll(list, -GetScrollPos(list, SB_HORZ) - nameWidth_, 0);
    InvalidateRect(list, nullptr, TRUE);
}

void MainWindow::showFilterText(const std::string& text) {
    quietFilter_ = true;
    SetDlgItemTextW(dialog_, IDC_FILTER, widen(text).c_str());
    quietFilter_ = false;
}

void MainWindow::showFilteredParts(const PartFilter& filter, const std::string& countText) {
    HWND list = item(IDC_PARTS);
    rows_.setFilter(&filter);
    quietSelection_ = true;
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemCountEx(list, static_cast<int>(rows_.count()), 0);
    quietSelection_ = false;
    fitNameColumn();  // the vertical scroll bar may have come or gone
    InvalidateRect(list, nullptr, TRUE);
    SetDlgItemTextW(dialog_, IDC_FILTER_COUNT, widen(countText).c_str());
    // The part shown stays selected while the filter lets it through.
    const int selected = controller_.window().partSelection;
    setShownRow(rows_.shownRow(selected));
    if (selected < 0 && rows_.count() > 0) ListView_EnsureVisible(list, 0, FALSE);
}

void MainWindow::setShownRow(int shownRow) {
    HWND list = item(IDC_PARTS);
    quietSelection_ = true;
    if (shownRow < 0) {
        ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    } else {
        ListView_SetItemState(list, shownRow, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        ListView_EnsureVisible(list, shownRow, FALSE);
    }
    quietSelection_ = false;
}

void MainWindow::selectPart(int row) { setShownRow(rows_.shownRow(row)); }

void MainWindow::focusPartList() { SendMessageW(dialog_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(item(IDC_PARTS)), TRUE); }

// ---- status line, title, buttons ------------------------------------------------------

void MainWindow::showStatus(const std::string& text) { SetDlgItemTextW(dialog_, IDC_STATUS, widen(text).c_str()); }

void MainWindow::showTitle(const std::string& title) { SetWindowTextW(dialog_, widen(title).c_str()); }

void MainWindow::setCopyEnabled(bool enabled) {
    EnableWindow(item(IDC_COPY), enabled);
}

// ---- the preview -----------------------------------------------------------------------

void MainWindow::showPart(const GroupShape* part) {
    part_ = part;
    pictureStale_ = true;
    HWND preview = item(IDC_PREVIEW);
    InvalidateRect(preview, nullptr, FALSE);
    UpdateWindow(preview);
}

void MainWindow::showPreviewState(const PreviewState& state) {
    if (pictureChanges(previewState_.get(), state)) pictureStale_ = true;
    previewState_ = std::make_unique<PreviewState>(state);
    InvalidateRect(item(IDC_PREVIEW), nullptr, FALSE);
}

void MainWindow::paintPreview(HWND preview) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(preview, &paint);
    RECT box;
    GetClientRect(preview, &box);
    if (!part_) {
        FillRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        EndPaint(preview, &paint);
        return;
    }
    if (pictureStale_ || canvas_.width() != box.right || canvas_.height() != box.bottom) {
        canvas_.prepare(box.right, box.bottom, nullptr);
        // Fitted, the canvas fits the part itself: the defined picture.
        const bool fitted = !previewState_ || previewState_->fitted;
        drawPreview(canvas_, *part_, fitted ? nullptr : &previewState_->view,
                    previewState_ ? previewState_->options : PreviewOptions());
        pictureStale_ = false;
    }
    // The picture and the corner texts go to the window in one copy.
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP surface = CreateCompatibleBitmap(dc, box.right, box.bottom);
    HGDIOBJ oldSurface = SelectObject(memory, surface);
    if (previewState_ && !previewState_->overlay.empty()) {
        overlayCanvas_.copyFrom(canvas_);
        drawPreviewOverlay(overlayCanvas_, previewState_->overlay);
        overlayCanvas_.copyTo(memory);
    } else {
        canvas_.copyTo(memory);
    }
    if (previewState_) {
        // The part's size and the cursor's place on a dark ground, so lines
        // beneath cannot garble them, in the dialog's font.
        HGDIOBJ oldFont = SelectObject(memory, reinterpret_cast<HFONT>(SendMessageW(dialog_, WM_GETFONT, 0, 0)));
        SetBkMode(memory, TRANSPARENT);
        SetTextColor(memory, RGB(200, 200, 200));
        const int margin = 3;
        auto corner = [&](const std::string& utf8, bool right) {
            if (utf8.empty()) return;
            const std::wstring text = widen(utf8);
            RECT size{0, 0, 0, 0};
            DrawTextW(memory, text.c_str(), static_cast<int>(text.size()), &size,
                      DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
            const int w = size.right + 2 * margin, h = size.bottom + margin;
            RECT back{right ? box.right - w : 0, box.bottom - h, right ? box.right : w, box.bottom};
            FillRect(memory, &back, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            DrawTextW(memory, text.c_str(), static_cast<int>(text.size()), &back,
                      DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        };
        corner(previewState_->sizeText, false);
        corner(previewState_->cursorText, true);
        SelectObject(memory, oldFont);
    }
    BitBlt(dc, 0, 0, box.right, box.bottom, memory, 0, 0, SRCCOPY);
    SelectObject(memory, oldSurface);
    DeleteObject(surface);
    DeleteDC(memory);
    EndPaint(preview, &paint);
}

LRESULT MainWindow::previewMessage(HWND preview, UINT message, WPARAM wParam, LPARAM lParam) {
    PreviewController& view = controller_.preview();
    const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
    switch (message) {
    case WM_PAINT:
        paintPreview(preview);
        return 0;
    case WM_ERASEBKGND:
        return 1;  // the paint covers every pixel
    case WM_SIZE:
        pictureStale_ = true;
        view.resized(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN:
        // A click gives the keys (Home, + and -) to the preview.
        SetFocus(preview);
        SetCapture(preview);
        // Shift and the left button measure; the middle button always moves.
        view.pressed(x, y, message == WM_LBUTTONDOWN && (wParam & MK_SHIFT) != 0);
        return 0;
    case WM_MOUSEMOVE:
        if (!trackingMouse_) {
            TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, preview, 0};
            trackingMouse_ = TrackMouseEvent(&track) != FALSE;
        }
        view.moved(x, y);
        return 0;
    case WM_LBUTTONUP:
    case WM_MBUTTONUP:
        if (GetCapture() == preview) ReleaseCapture();
        view.released();
        return 0;
    case WM_MOUSELEAVE:
        trackingMouse_ = false;
        view.left();
        return 0;
    case WM_LBUTTONDBLCLK:
        view.fit();
        return 0;
    case WM_RBUTTONUP:
        view.contextMenu();
        return 0;
    case WM_MOUSEWHEEL: {
        POINT at{x, y};  // screen coordinates here
        ScreenToClient(preview, &at);
        view.wheel(GET_WHEEL_DELTA_WPARAM(wParam) / double(WHEEL_DELTA), at.x, at.y);
        return 0;
    }
    case WM_SETCURSOR:
        if (LOWORD(lParam) == HTCLIENT) {
            const bool dragging = previewState_ && previewState_->dragging;
            const bool hasPart = previewState_ && previewState_->hasPart;
            SetCursor(LoadCursorA(nullptr, dragging ? IDC_SIZEALL : hasPart ? IDC_CROSS : IDC_ARROW));
            return TRUE;
        }
        break;
    case WM_GETDLGCODE:
        return DLGC_WANTCHARS;
    case WM_KEYDOWN:
        switch (wParam) {
        case VK_HOME: view.fit(); return 0;
        case VK_ADD:
        case VK_OEM_PLUS: view.zoomKey(1); return 0;
        case VK_SUBTRACT:
        case VK_OEM_MINUS: view.zoomKey(-1); return 0;
        default: break;
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(preview, message, wParam, lParam);
}

// ---- background work ------------------------------------------------------------------

bool MainWindow::runInBackground(const std::string& title, uint64_t totalBytes, int showAfterMs,
                                 const std::function<void(ReadControl& control)>& work) {
    ReadControl control;
    runWithProgressWindow(instance_, dialog_, listingJob(title, totalBytes, showAfterMs, control), [&] { work(control); });
    return !control.cancel.load();
}

// ---- the window as a whole ----------------------------------------------------------------

bool MainWindow::isForeground() { return GetForegroundWindow() == dialog_; }

// A modal window (a message box, a dialog, the progress window) disables
// this one; a menu runs its own loop.
bool MainWindow::modalOpen() { return !IsWindowEnabled(dialog_) || menuOpen_; }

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
    UpdateWindow(item(IDC_PARTS));
    runBitmapSettingsWindow(dialog, instance_, dialog_);
}

}  // namespace tarv::win32

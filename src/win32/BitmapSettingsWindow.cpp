/*
 * Runs the bitmap settings dialog as a thin view over BitmapSettingsController. dialogProc reports
 * each click or list choice to the controller, then sync reads the controller's window state back
 * into every control, and ends the dialog once that state says closed. The controller pointer
 * arrives as DialogBoxParamW's lParam and is kept in DWLP_USER; WM_INITDIALOG must store it before
 * any handled message uses it. runBitmapSettingsWindow reopens the dialog for as long as the state
 * is not closed, so only the controller decides when the user may leave.
 */
#include "win32/BitmapSettingsWindow.h"

#include "app/AppTexts.h"
#include "win32/Resources.h"
#include "win32/WinText.h"

namespace tarv::win32 {

namespace {

// The warning's colour, as the Qt dialog shows it.
constexpr COLORREF kWarningColour = RGB(0xB0, 0x00, 0x00);

// Rows lie ten ids apart above IDC_LAYER_BASE, with layers counted from 1: row 2, layer 3 gives
// IDC_LAYER_BASE + 23. WM_COMMAND inverts this as (23 - 1) / 10 = 2 and 23 - 20 = 3; the -1 keeps
// offset 10·row + 10 in its own row.
int layerBoxId(int row, int layer) { return 10 * row + IDC_LAYER_BASE + layer; }

// The row a swatch stands for, -1 for none.
int swatchRow(int id) {
    // The black swatch has its own id; the other swatches follow IDC_SWATCH0 one id per row, up to
    // kBlackRow - 1. Any other id gives -1, and drawSwatch then paints nothing.
    if (id == IDC_SWATCH_BLACK) return kBlackRow;
    const int row = id - IDC_SWATCH0;
    return row >= 0 && row < kBlackRow ? row : -1;
}

// Fills a drop-down list with entries (only when they changed) and selects one.
void showList(HWND list, const std::vector<std::string>& entries, int selection) {
    // The list is rebuilt only when its count or any item text differs from entries, so the sync
    // after every click leaves an unchanged list alone. An item of 64 or more characters cannot
    // fit the buffer and counts as a difference.
    bool same = SendMessageW(list, CB_GETCOUNT, 0, 0) == static_cast<LRESULT>(entries.size());
    for (std::size_t i = 0; same && i < entries.size(); ++i) {
        wchar_t text[64] = {};
        if (SendMessageW(list, CB_GETLBTEXTLEN, i, 0) >= 64) {
            same = false;
            break;
        }
        SendMessageW(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        same = widen(entries[i]) == text;
    }
    if (!same) {
        SendMessageW(list, CB_RESETCONTENT, 0, 0);
        for (const std::string& e : entries) SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(widen(e).c_str()));
    }
    // A selection of -1 leaves no item selected, as CB_SETCURSEL treats it.
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(selection), 0);
}

// Pushes the whole window state into the controls after every change, so the dialog keeps no state
// of its own. Boxes of disabled rows are still checked or unchecked as the state says. When closed
// is set, EndDialog makes the DialogBoxParamW call in runBitmapSettingsWindow return.
void sync(HWND dialog, const BitmapSettingsController& controller) {
    const BitmapSettingsWindow& w = controller.window();
    for (int r = 0; r < kBitmapColourCount; ++r)
        for (int k = 1; k <= kBitmapLayerCount; ++k) {
            HWND box = GetDlgItem(dialog, layerBoxId(r, k));
            EnableWindow(box, w.rowEnabled[r]);
            CheckDlgButton(dialog, layerBoxId(r, k), w.checked[r][k - 1] ? BST_CHECKED : BST_UNCHECKED);
        }
    showList(GetDlgItem(dialog, IDC_FILL_LIST), w.fillEntries, w.fillSelection);
    showList(GetDlgItem(dialog, IDC_SIZE_LIST), w.sizeEntries, w.sizeSelection);
    ShowWindow(GetDlgItem(dialog, IDC_NOTHING_LABEL), w.nothingAssigned ? SW_SHOW : SW_HIDE);
    if (w.closed) EndDialog(dialog, 0);
}

// Owner-drawn swatch in the row's colour from BitmapColours, outlined with the black pen. The old
// brush and pen are selected back before the brush is deleted, because GDI does not delete an
// object still selected into a device context.
void drawSwatch(const DRAWITEMSTRUCT& item) {
    const int row = swatchRow(static_cast<int>(item.CtlID));
    if (row < 0) return;
    const BitmapColour& c = BitmapColours[row];
    HBRUSH brush = CreateSolidBrush(RGB(c.r, c.g, c.b));
    HGDIOBJ oldBrush = SelectObject(item.hDC, brush);
    HGDIOBJ oldPen = SelectObject(item.hDC, GetStockObject(BLACK_PEN));
    Rectangle(item.hDC, item.rcItem.left, item.rcItem.top, item.rcItem.right, item.rcItem.bottom);
    SelectObject(item.hDC, oldPen);
    SelectObject(item.hDC, oldBrush);
    DeleteObject(brush);
}

INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null until WM_INITDIALOG stores the pointer; messages that come earlier fall to the default
    // case.
    auto* controller = reinterpret_cast<BitmapSettingsController*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        controller = reinterpret_cast<BitmapSettingsController*>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        useInterfaceFont(dialog);
        SetWindowTextW(dialog, widen(uiText(Text::BitmapDialogTitle)).c_str());
        SetDlgItemTextW(dialog, IDC_LAYERS_LABEL, widen(uiText(Text::BitmapLayersLabel)).c_str());
        SetDlgItemTextW(dialog, IDC_COLOUR_LABEL, widen(uiText(Text::BitmapColourLabel)).c_str());
        SetDlgItemTextW(dialog, IDC_FILL_LABEL, widen(uiText(Text::BitmapFillLabel)).c_str());
        SetDlgItemTextW(dialog, IDC_SIZE_LABEL, widen(uiText(Text::BitmapSizeLabel)).c_str());
        SetDlgItemTextW(dialog, IDC_CONFIRM, widen(uiText(Text::BitmapConfirm)).c_str());
        SetDlgItemTextW(dialog, IDCANCEL, widen(uiText(Text::Cancel)).c_str());
        SetDlgItemTextW(dialog, IDC_NOTHING_LABEL, widen(uiText(Text::BitmapNothingAssigned)).c_str());
        sync(dialog, *controller);
        // The focus on the first enabled layer box, as the keyboard expects.
        for (int r = 0; r < kBitmapColourCount; ++r)
            if (controller->window().rowEnabled[r]) {
                SetFocus(GetDlgItem(dialog, layerBoxId(r, 1)));
                // FALSE keeps the focus set just above; TRUE lets the dialog manager give focus to
                // its first tab stop when no row is enabled.
                return FALSE;
            }
        return TRUE;
    // Closing is handled as a cancel; sync then ends the dialog only if the controller marked the
    // window closed.
    case WM_CLOSE:
        controller->cancel();
        sync(dialog, *controller);
        return TRUE;
    case WM_DRAWITEM:
        drawSwatch(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_CTLCOLORSTATIC:
        // The warning in red, on the dialog's own background.
        if (GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == IDC_NOTHING_LABEL) {
            HDC dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, kWarningColour);
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            // A system colour brush belongs to the system and is never deleted here.
            return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
        }
        return FALSE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam), notification = HIWORD(wParam);
        if (id == IDC_CONFIRM) {
            controller->confirm();
        } else if (id == IDCANCEL) {
            controller->cancel();  // Escape or the close box: the settings stay as they were
        } else if (id == IDC_FILL_LIST && notification == CBN_SELCHANGE) {
            controller->fillSelected(static_cast<int>(SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0)));
        } else if (id == IDC_SIZE_LIST && notification == CBN_SELCHANGE) {
            controller->sizeSelected(static_cast<int>(SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0)));
        } else if (id > IDC_LAYER_BASE && notification == BN_CLICKED) {
            const int row = (id - IDC_LAYER_BASE - 1) / 10, layer = (id - IDC_LAYER_BASE) - 10 * row;
            controller->layerToggled(row, layer, IsDlgButtonChecked(dialog, id) == BST_CHECKED);
        } else {
            // Other commands change nothing, so no sync follows.
            return TRUE;
        }
        sync(dialog, *controller);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

}  // namespace

// DialogBoxParamW returns when sync calls EndDialog; if the controller has still not marked the
// window closed, the dialog is opened again. It returns -1 when the dialog cannot be created.
void runBitmapSettingsWindow(BitmapSettingsController& controller, HINSTANCE instance, HWND owner) {
    while (!controller.window().closed) {
        if (DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_BITMAP), owner, dialogProc,
                            reinterpret_cast<LPARAM>(&controller)) == -1)
            return;  // the dialog cannot be shown: the settings stay as they are
    }
}

}  // namespace tarv::win32

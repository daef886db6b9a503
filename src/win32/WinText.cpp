/*
 * Converts text between UTF-8 and UTF-16 through the Windows code-page functions, and prepares
 * fonts for dialogs and name lists. widen and narrow are thin wrappers over toWide and fromWide
 * with CP_UTF8; shownName and shownPath first pass their bytes through displayText, and typedPath
 * narrows. useInterfaceFont keeps one font per height in a static map for the rest of the program.
 * makeNameFont makes a new font that the caller owns, and rowTextHeight measures the font the
 * window already uses.
 */
#include "win32/WinText.h"

#include <windows.h>

#include <climits>
#include <cwchar>
#include <map>

#include "app/AppTexts.h"
#include "base/DisplayText.h"

namespace tarv::win32 {

namespace {

// Two passes: the first, with a null buffer, asks for the length, and the second converts into a
// buffer of exactly that size. The explicit length means no NUL is added. Empty input, input
// longer than an int count can hold, and failure all give an empty string.
std::wstring toWide(UINT codePage, const std::string& in) {
    if (in.empty() || in.size() > INT_MAX) return std::wstring();
    const int n = MultiByteToWideChar(codePage, 0, in.data(), static_cast<int>(in.size()), nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, in.data(), static_cast<int>(in.size()), out.data(), n);
    return out;
}

// Works in the same two passes as toWide. On empty or failing input it returns early and leaves
// *lossy as it was.
std::string fromWide(UINT codePage, const std::wstring& in, bool* lossy) {
    if (in.empty() || in.size() > INT_MAX) return std::string();
    BOOL usedDefault = FALSE;
    // The used-default flag must be null for CP_UTF8, or the call fails, so it is only asked for
    // with other code pages.
    BOOL* report = codePage == CP_UTF8 ? nullptr : &usedDefault;
    const int n =
        WideCharToMultiByte(codePage, 0, in.data(), static_cast<int>(in.size()), nullptr, 0, nullptr, report);
    if (n <= 0) return std::string();
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(codePage, 0, in.data(), static_cast<int>(in.size()), out.data(), n, nullptr, report);
    // With CP_UTF8, usedDefault stays FALSE, so narrow would always see false here.
    if (lossy) *lossy = usedDefault != FALSE;
    return out;
}

}  // namespace

std::wstring widen(const std::string& utf8) { return toWide(CP_UTF8, utf8); }
std::string narrow(const std::wstring& text) { return fromWide(CP_UTF8, text, nullptr); }
std::wstring shownName(const std::string& bytes) { return widen(displayText(bytes)); }
std::wstring shownPath(const std::string& path) { return widen(displayText(path)); }
std::string typedPath(const std::wstring& text) { return narrow(text); }

void useInterfaceFont(HWND dialog) {
    // The Japanese interface keeps the template's font, so nothing is changed.
    if (uiLanguage() != Language::English) return;
    LOGFONTW font{};
    HGDIOBJ base = reinterpret_cast<HGDIOBJ>(SendMessageW(dialog, WM_GETFONT, 0, 0));
    // If the dialog has no font, or its font cannot be read, the dialog is left as it is.
    if (!base || GetObjectW(base, sizeof font, &font) != sizeof font) return;
    // One font per height, kept for the life of the program (dialogs come
    // and go; the fonts are few).
    static std::map<LONG, HFONT> fonts;
    // operator[] adds a null entry the first time a height is seen. If creation fails, that entry
    // stays null, so a later dialog of the same height tries again.
    HFONT& linked = fonts[font.lfHeight];
    if (!linked) {
        wcscpy_s(font.lfFaceName, LF_FACESIZE, L"MS Shell Dlg 2");
        font.lfCharSet = DEFAULT_CHARSET;
        font.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
        linked = CreateFontIndirectW(&font);
        if (!linked) return;
    }
    // FALSE asks for no redraw, since at WM_INITDIALOG the dialog is not shown yet.
    SendMessageW(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(linked), FALSE);
    // EnumChildWindows reaches every descendant, not only direct children. The font travels in the
    // LPARAM because a lambda with no captures must stand in for a plain callback.
    EnumChildWindows(
        dialog,
        [](HWND child, LPARAM f) -> BOOL {
            SendMessageW(child, WM_SETFONT, static_cast<WPARAM>(f), FALSE);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(linked));
}

HFONT makeNameFont(HWND window) {
    LOGFONTW font{};
    HGDIOBJ base = reinterpret_cast<HGDIOBJ>(SendMessageW(window, WM_GETFONT, 0, 0));
    // A window with no font of its own answers WM_GETFONT with null, and then the stock GUI font
    // is used.
    if (!base) base = GetStockObject(DEFAULT_GUI_FONT);
    if (GetObjectW(base, sizeof font, &font) != sizeof font) return nullptr;
    font.lfQuality = NONANTIALIASED_QUALITY;
    // Moving one step away from zero makes the font taller whatever the sign: a height of -12
    // becomes -13, and 16 becomes 17.
    font.lfHeight = font.lfHeight < 0 ? font.lfHeight - 1 : font.lfHeight + 1;  // in either sign of height
    return CreateFontIndirectW(&font);
}

int rowTextHeight(HWND window) {
    HDC dc = GetDC(window);
    // The window's font is selected into the DC so the metrics are for that font. The old object
    // is put back before the DC is released.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)));
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return tm.tmHeight;
}

}  // namespace tarv::win32

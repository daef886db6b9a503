#pragma once
// Texts for the W functions of Windows. Interface texts are UTF-8 in the
// sources and become UTF-16 so they show on any Windows; library bytes and
// part names are shown decoded as everywhere (valid UTF-8, else CP932);
// paths are held as UTF-8 and reach the system through the W functions.
#include <windows.h>

#include <string>

namespace tarv::win32 {

// UTF-8 to UTF-16 (invalid sequences become U+FFFD).
std::wstring widen(const std::string& utf8);
// UTF-16 to UTF-8.
std::string narrow(const std::wstring& text);
// Library bytes for display (displayText, then UTF-16).
std::wstring shownName(const std::string& bytes);
// A path (UTF-8) for display.
std::wstring shownPath(const std::string& path);
// Text typed into a path field, as a path held here.
std::string typedPath(const std::wstring& text);

// With the English interface, gives the dialog and its controls the
// dialog font's size in "MS Shell Dlg 2" (Tahoma, or the system's own
// dialog font), which Windows links to its Chinese, Japanese and Korean
// fonts: the Japanese template font may be missing from a Windows in
// another language, and then full-width part names show as boxes. The
// Japanese interface keeps the template's font. Call at WM_INITDIALOG.
void useInterfaceFont(HWND dialog);

// The window's font for part and library names: one pixel taller and drawn
// without smoothing, since at the dialog font's own size the Japanese
// font's underscore is a hairline below the baseline that vanishes
// ("Resistors ThroughHole"). The caller deletes it
// (DeleteObject) once no window uses it; null when it cannot be made.
HFONT makeNameFont(HWND window);

// The height in pixels of a line of text in the window's font (ascent and
// descent, without leading).
int rowTextHeight(HWND window);

}  // namespace tarv::win32

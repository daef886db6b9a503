#pragma once
// The main window on Win32: the modeless dialog 100 of the resource script,
// resizable from its defined layout (its first and smallest size; the part
// list and the preview grow with it). It shows what the controller tells
// it: the library combo with its recent entries marked, the filter box and
// its count, the part list as an owner-data list view over the controller's
// PartList and PartFilter (no item per row; a row is decoded only when
// drawn), the preview as the preview state says with its corner texts, the
// status line and the title; and it reports the user's actions to the
// controller, taking no decision of its own. The library selection and
// picture settings dialogs are its LibraryWindows and runBitmapSettings.
#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <optional>
#include <string>

#include "app/PreviewController.h"
#include "app/ShownRows.h"
#include "app/ViewInterface.h"
#include "win32/GdiCanvas.h"
#include "win32/LibraryWindows.h"

namespace tarv {
class Controller;
}

namespace tarv::win32 {

class Win32Services;

// Posted by the right click on "..." (WM_USER + 100).
constexpr UINT kOnlineRequestMessage = WM_USER + 100;
// The window timer of the controller's timerTick.
constexpr UINT_PTR kTickTimer = 200;

class MainWindow : public MainView {
public:
    // Neither the controller nor the services are owned; attach the window
    // with Controller::attachView once create() succeeded.
    MainWindow(Controller& controller, Win32Services& services);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Creates the dialog from resource 100 (hidden); show is the show
    // command the program received, used by showWindow. False when it cannot be.
    bool create(HINSTANCE instance, int show);
    HWND handle() const { return dialog_; }
    // For the message loop: true when msg was for the dialog and handled.
    bool translate(MSG& msg);

    // ---- MainView ----
    void fillLibraryCombo(const std::vector<std::string>& entries, int selected) override;
    void setLibrarySelection(int index, const std::string& editText) override;
    void markRecentLibraries(int firstRecent) override;
    void fillPartList(const PartList& entries) override;
    void showFilteredParts(const PartFilter& filter, const std::string& countText) override;
    void showFilterText(const std::string& text) override;
    void selectPart(int row) override;
    void focusPartList() override;
    void showStatus(const std::string& text) override;
    void showTitle(const std::string& title) override;
    void setWindowGeometry(const WindowGeometry& geometry) override;
    WindowGeometry windowGeometry() override;
    void showWindow() override;
    bool runInBackground(const std::string& title, uint64_t totalBytes, int showAfterMs,
                         const std::function<void(ReadControl& control)>& work) override;
    void setCopyEnabled(bool enabled) override;
    void showPart(const GroupShape* part) override;
    void showPreviewState(const PreviewState& state) override;
    bool isForeground() override;
    bool modalOpen() override;
    void minimise() override;
    void restoreAndRaise() override;
    void startTimer(int periodMs) override;
    void stopTimer() override;
    void closeWindow() override;
    bool hasUsageInWindowMenu() const override { return true; }
    void runBitmapSettings(BitmapSettingsController& dialog) override;
    LibraryChooserView* libraryChooserView() override { return &libraryWindows_; }

private:
    static INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK browseButtonHook(HWND button, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK previewProc(HWND preview, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR handle(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT previewMessage(HWND preview, UINT message, WPARAM wParam, LPARAM lParam);
    void initialise();
    void command(int id, int notification);
    void notify(const NMHDR& header);
    void paintPreview(HWND preview);
    void drawLibraryEntry(const DRAWITEMSTRUCT& item);
    // Places every control: at its dialog-unit place at the defined size,
    // the list and the preview taking up what the window has beyond it.
    void layoutControls();
    int widestNameWidth() const;  // of the listed names, with the row's margin
    void fitNameColumn();
    // Dialog units in pixels at the window's DPI.
    RECT dialogUnitsToPixels(int x, int y, int w, int h) const;
    // The dialog and name fonts, the rows and the column at dpi_.
    void rescaleFonts();
    // The inside of the window at the defined layout, in pixels.
    SIZE definedClientSize() const;
    // The frame around an inside of size, in pixels.
    SIZE frameSizeFor(SIZE client) const;
    void rememberNormalGeometry();
    // Selects shown row (-1: none) without reporting it back.
    void setShownRow(int shownRow);
    // The combo box's edit field, where Enter opens the typed library.
    HWND libraryEdit() const;
    HWND item(int id) const { return GetDlgItem(dialog_, id); }

    Controller& controller_;
    Win32Services& services_;
    HINSTANCE instance_ = nullptr;
    HWND dialog_ = nullptr;
    int showCommand_ = SW_SHOWNORMAL;
    WNDPROC browseButtonProc_ = nullptr;
    LibraryWindows libraryWindows_;
    // The part list: all of the controller's list, or what the filter lets through.
    ShownRows rows_;
    int nameWidth_ = 0;        // widestNameWidth of the listed library
    std::wstring rowText_;     // the text of the row the list asked for last
    bool quietSelection_ = false;  // a selection made here is not reported back
    bool quietFilter_ = false;     // filter text put here is not reported back
    HIMAGELIST rowHeight_ = nullptr;  // an empty image list that makes the rows tall enough
    HFONT nameFont_ = nullptr;        // names: the dialog font unsmoothed (makeNameFont)
    // DPI: of the screen the window is on, and the one it was made at (the
    // dialog font and dialog units are for that one).
    UINT dpi_ = 96, createdDpi_ = 96;
    HFONT scaledFont_ = nullptr;  // the dialog font at dpi_, once it moved
    LOGFONTW madeFont_{};
    bool madeFontKnown_ = false;
    int firstRecent_ = 0;      // combo entries from here on are recent libraries
    // The preview.
    GdiCanvas canvas_;
    GdiCanvas overlayCanvas_;  // the picture with the legend, a measurement or the tip over it
    const GroupShape* part_ = nullptr;
    std::unique_ptr<PreviewState> previewState_;
    bool pictureStale_ = true;  // the part's picture must be drawn again
    bool trackingMouse_ = false;
    // Place and size.
    bool maximiseOnShow_ = false;
    RECT normalFrame_{};  // the frame in screen pixels when last neither maximised nor minimised
    SIZE normalClient_{};
    bool menuOpen_ = false;  // a menu of the window runs its own loop
};

}  // namespace tarv::win32

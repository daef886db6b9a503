#pragma once
// The main window on Win32: the modeless dialog 100 of the resource script.
// It shows what the controller tells it and reports the user's actions to
// the controller; it takes no decision of its own. The library selection
// and picture settings dialogs are its LibraryWindows and runBitmapSettings.
//
// Room for the browser features of the controller (a filter box, a status
// line, zoom and pan of the preview, a resizable window): they join here as
// more MainView calls and more controls, each reporting to the controller.
#include <windows.h>

#include "app/ViewInterface.h"
#include "win32/GdiCanvas.h"
#include "win32/LibraryWindows.h"

namespace tarv {
class Controller;
}

namespace tarv::win32 {

// Posted by the right click on "..." (WM_USER + 100).
constexpr UINT kOnlineRequestMessage = WM_USER + 100;
// The window timer of the controller's timerTick.
constexpr UINT_PTR kTickTimer = 200;

class MainWindow : public MainView {
public:
    // The controller is not owned; attach the window with
    // Controller::attachView once create() succeeded.
    explicit MainWindow(Controller& controller);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Creates the dialog from resource 100 (hidden); false when it cannot be.
    bool create(HINSTANCE instance);
    HWND handle() const { return dialog_; }
    // For the message loop: true when msg was for the dialog and handled.
    bool translate(MSG& msg);

    // ---- MainView ----
    void fillLibraryCombo(const std::vector<std::string>& entries, int selected) override;
    void setLibrarySelection(int index, const std::string& editText) override;
    void fillPartList(const PartList& entries) override;
    void selectPart(int row) override;
    void setCopyEnabled(bool enabled) override;
    void showPart(const GroupShape* part) override;
    bool isForeground() override;
    void minimise() override;
    void restoreAndRaise() override;
    void startTimer(int periodMs) override;
    void stopTimer() override;
    void closeWindow() override;
    void runBitmapSettings(BitmapSettingsController& dialog) override;
    LibraryChooserView* libraryChooserView() override { return &libraryWindows_; }

private:
    static INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK browseButtonHook(HWND button, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR handle(UINT message, WPARAM wParam, LPARAM lParam);
    void initialise();
    void command(int id, int notification);
    void drawPreview(const DRAWITEMSTRUCT& item);
    // The combo box's edit field, where Enter opens the typed library.
    HWND libraryEdit() const;

    Controller& controller_;
    HINSTANCE instance_ = nullptr;
    HWND dialog_ = nullptr;
    WNDPROC browseButtonProc_ = nullptr;
    GdiCanvas canvas_;
    const GroupShape* part_ = nullptr;
    LibraryWindows libraryWindows_;
};

}  // namespace tarv::win32

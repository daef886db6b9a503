#pragma once
// The main window with Qt: builds the controls at their dialog-unit places
// (the defined layout is the window's first and smallest size; the list and
// the preview grow with it), shows what the controller tells it and reports
// the user's actions to the controller. It takes no decision of its own.
#include <QDialog>
#include <QImage>
#include <QTimer>
#include <memory>

#include "app/LibraryDialog.h"
#include "app/PreviewController.h"
#include "app/ViewInterface.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;

namespace tarv {

class Controller;
class PartListModel;

// The owner-drawn preview: the part drawn as the preview state says (the
// defined fitted picture until the user zooms), black without a part, the
// part's size and the cursor's place in its lower corners. It paints and
// reports the wheel, the mouse and the keys to the preview's controller.
class PreviewWidget : public QWidget {
    Q_OBJECT
public:
    // The controller is not owned.
    explicit PreviewWidget(PreviewController& preview, QWidget* parent = nullptr);
    // Shows the part (none: black). The part must live until the next call.
    void drawPart(const GroupShape* part);
    // Takes the state to draw with and to show in the corners.
    void setState(const PreviewState& state);
    // The picture of the part (without the corner texts); null without a part.
    const QImage& image() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    PreviewController& preview_;
    const GroupShape* part_ = nullptr;
    std::unique_ptr<PreviewState> state_;
    // The picture, drawn again only when the part, the mapping, the options
    // or the size change (not for the corner texts).
    mutable QImage image_;
    mutable bool stale_ = true;
};

class MainDialog : public QDialog, public MainView {
    Q_OBJECT
public:
    // The controller is not owned; attach the dialog with
    // Controller::attachView once it is built.
    explicit MainDialog(Controller& controller, QWidget* parent = nullptr);
    ~MainDialog() override;

    // The dialog font and its conversion of dialog units to pixels.
    static QFont dialogFont();
    // The same font for part and library names: unsmoothed, so that every
    // underscore shows.
    static QFont nameFont();
    QRect dialogUnitsToPixels(int x, int y, int w, int h) const;
    // The window's inside at its defined layout: its first and smallest size.
    QSize definedSize() const;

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
    void runBitmapSettings(BitmapSettingsController& dialog) override;
    LibraryChooserView* libraryChooserView() override { return &libraryDialog_; }

    void reject() override;

    // Tests look at the listing's progress window while it is open.
    std::function<void(QWidget*)> onProgressShown;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    // Places every control: at its dialog-unit place at the defined size,
    // the list and the preview taking up what the window has beyond it.
    void layoutControls();
    // Selects shown row of the list without reporting it back.
    void setShownRow(int shownRow);
    void rememberNormalGeometry();

    Controller& controller_;
    QComboBox* libraryCombo_ = nullptr;
    QPushButton* browseButton_ = nullptr;
    QCheckBox* mirrorCheck_ = nullptr;
    QPushButton* copyButton_ = nullptr;
    QPushButton* settingsButton_ = nullptr;
    QPushButton* exitButton_ = nullptr;
    QLineEdit* filterEdit_ = nullptr;
    bool clearButtonQueued_ = false;  // the filter's clear button, after its first paint
    QLabel* filterCount_ = nullptr;
    QListView* partList_ = nullptr;
    PartListModel* partModel_ = nullptr;
    QLabel* statusLine_ = nullptr;
    PreviewWidget* preview_ = nullptr;
    LibraryDialogView libraryDialog_{this};
    QTimer timer_;
    double baseX_ = 0, baseY_ = 0;  // dialog base units in pixels
    int firstRecent_ = 0;           // combo entries from here on are recent libraries
    bool maximiseOnShow_ = false;
    QPoint normalPos_;              // the frame's place and the inside's size when
    QSize normalSize_;              // last neither maximised nor minimised
};

}  // namespace tarv

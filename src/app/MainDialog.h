#pragma once
// The viewer's main window: library choice, part list, preview, copy to the
// host editor, the settings menu, the usage text and the bring-to-front key.
#include <QDialog>
#include <QImage>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/LibraryChooser.h"
#include "app/LibraryDialog.h"
#include "model/Shape.h"

class QCheckBox;
class QComboBox;
class QListWidget;
class QMenu;
class QPushButton;

namespace tarv {

// The owner-drawn preview: the part drawn to fit, black without a part.
class PreviewWidget : public QWidget {
    Q_OBJECT
public:
    explicit PreviewWidget(QWidget* parent = nullptr);
    // Draws the part now (none: black).
    void drawPart(const GroupShape* part);
    // The picture shown.
    const QImage& image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
};

// Command identifiers of the settings menu.
enum SettingsCommand : int {
    kCommandHostConfig = 1,
    kCommandClearCache = 2,
    kCommandKeyNone = 11,  // 11 + index into TopmostKeyTable, up to 22
    kCommandUsage = 106,
};

class MainDialog : public QDialog {
    Q_OBJECT
public:
    // The platform services the dialog calls; tests replace them.
    struct Hooks {
        // Runs the settings menu and returns the chosen command (0: none).
        std::function<int(QMenu&)> execMenu;
        // True while the key (Windows virtual-key code) is down.
        std::function<bool(int)> isKeyDown;
        // True while the dialog is the foreground window.
        std::function<bool()> isForeground;
        // Puts the block on the clipboard; 0 on success.
        std::function<int(const std::vector<uint8_t>&)> putClipboard;
        // Brings the host editor forward and asks it to paste.
        std::function<void()> handOffToHost;
        // Minimises the dialog, then restores and raises it.
        std::function<void()> minimise;
        std::function<void()> restoreAndRaise;
    };

    explicit MainDialog(QWidget* parent = nullptr);
    ~MainDialog() override;

    Hooks& hooks() { return hooks_; }
    // The viewer's own settings file (ownSettingsPath() unless replaced).
    void setSettingsPath(const std::string& path) { settingsPath_ = path; }

    // The usage text shown by F1 and the settings menu.
    static QString usageText();
    // The dialog font and its conversion of dialog units to pixels.
    static QFont dialogFont();
    QRect dialogUnitsToPixels(int x, int y, int w, int h) const;

    // Handlers of the controls (also reachable from tests).
    void copyCommand();
    void browseCommand();
    void libraryChosen();
    void partSelectionChanged();
    void settingsCommand();
    void showUsage();
    void timerTick();
    // Right click on "...": opens the online library choice.
    void onlineLibraryRequest();

    // The settings menu: 0 after the host configuration file was changed,
    // -1, -2 or -3 otherwise (nothing to reload).
    int showSettingsMenu();
    // Copies the part, mirrored when the check box is ticked; 0 on success.
    int copyPartToClipboard(const GroupShape& part);

    // Library and part operations on the controls.
    void fillLibraryCombo();
    int browseLibrary();
    void listParts();
    void loadSelectedPart();
    void clearPreview();
    void autoSelectSinglePart();

    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void runLibraryChoice();
    void setCopyEnabled(bool enabled);
    void clearLibraryCache();
    // The online library chooser, made on first use.
    LibraryChooser& chooser();

    Hooks hooks_;
    std::string settingsPath_;
    QComboBox* libraryCombo_ = nullptr;
    QPushButton* browseButton_ = nullptr;
    QCheckBox* mirrorCheck_ = nullptr;
    QPushButton* copyButton_ = nullptr;
    QPushButton* settingsButton_ = nullptr;
    QPushButton* exitButton_ = nullptr;
    QListWidget* partList_ = nullptr;
    PreviewWidget* preview_ = nullptr;
    QTimer timer_;
    double baseX_ = 0, baseY_ = 0;  // dialog base units in pixels
    bool raising_ = false;          // bring-to-front under way
    std::unique_ptr<LibraryDialogView> onlineView_;
    std::unique_ptr<LibraryChooser> chooser_;
};

}  // namespace tarv

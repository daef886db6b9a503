#pragma once
// The Qt view of the picture settings dialog: it shows what the
// BitmapSettingsController decided and reports the user's clicks to it.
// Modal, with no close box; only "決定" leaves it.
#include <QDialog>

#include "app/BitmapSettingsController.h"

class QCheckBox;
class QComboBox;
class QPushButton;

namespace tarv {

class BitmapSettingsDialog : public QDialog {
    Q_OBJECT
public:
    BitmapSettingsDialog(BitmapSettingsController& controller, QWidget* owner);

    // Shows the controller's window state in the controls.
    void sync();

    void reject() override;  // Escape does not leave the dialog

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    BitmapSettingsController& controller_;
    QCheckBox* checks_[kBitmapColourCount][kBitmapLayerCount] = {};
    QComboBox* fillList_ = nullptr;
    QComboBox* sizeList_ = nullptr;
    QPushButton* confirm_ = nullptr;
};

// Runs the dialog modally over owner until "決定" was pressed.
void runBitmapSettingsDialog(BitmapSettingsController& controller, QWidget* owner);

}  // namespace tarv

#pragma once
// The Qt view of the picture settings dialog: it shows what the
// BitmapSettingsController decided and reports the user's clicks to it.
// Modal; "決定" stores the choice, Escape and the close button leave it
// without change.
#include <QDialog>

#include "app/BitmapSettingsController.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace tarv {

class BitmapSettingsDialog : public QDialog {
    Q_OBJECT
public:
    BitmapSettingsDialog(BitmapSettingsController& controller, QWidget* owner);

    // Shows the controller's window state in the controls.
    void sync();

    // Escape and the close button: the controller cancels.
    void reject() override;

private:
    BitmapSettingsController& controller_;
    QCheckBox* checks_[kBitmapColourCount][kBitmapLayerCount] = {};
    QComboBox* fillList_ = nullptr;
    QComboBox* sizeList_ = nullptr;
    QLabel* nothingAssigned_ = nullptr;
    QPushButton* confirm_ = nullptr;
};

// Runs the dialog modally over owner until the controller has closed it.
void runBitmapSettingsDialog(BitmapSettingsController& controller, QWidget* owner);

}  // namespace tarv

/*
 * Builds the Qt face of the picture settings dialog: colour swatches with one check box per layer,
 * the fill and size lists, the confirm and Cancel buttons, and a warning line. Each user action
 * goes to the BitmapSettingsController and is followed by sync, which copies the controller's
 * window state back into every control and ends the dialog once the controller says it is closed.
 * runBitmapSettingsDialog repeats exec until the controller has closed, so the dialog ends only
 * through confirm or cancel.
 */
#include "app/BitmapSettingsDialog.h"

#include "app/AppTexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tarv {

namespace {

QString text(const char* utf8) { return QString::fromUtf8(utf8); }

// A colour button that draws itself: its rectangle filled with the colour
// and outlined in black. Clicking it does nothing.
class SwatchButton : public QPushButton {
public:
    // With no focus and no auto default, the swatch takes neither Tab nor Enter; both stay with
    // the check boxes and the confirm button.
    SwatchButton(QColor colour, QWidget* parent) : QPushButton(parent), colour_(colour) {
        setFocusPolicy(Qt::NoFocus);
        setAutoDefault(false);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(Qt::black);
        p.setBrush(colour_);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    QColor colour_;
};

QFont settingsFont() {
    QFont font;
    // The families are tried in order, so the Japanese labels fall back to another Japanese face,
    // or to a generic sans-serif, where the first is missing.
    font.setFamilies({QString::fromUtf8("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"),
                      QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans CJK JP"),
                      QStringLiteral("sans-serif")});
    font.setPointSize(9);
    return font;
}

}  // namespace

BitmapSettingsDialog::BitmapSettingsDialog(BitmapSettingsController& controller, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint),
      controller_(controller) {
    setObjectName(QStringLiteral("bitmapSettingsDialog"));
    setWindowTitle(text(uiText(Text::BitmapDialogTitle)));
    setModal(true);
    setFont(settingsFont());

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);
    grid->addWidget(new QLabel(text(uiText(Text::BitmapColourLabel)), this), 0, 0, 2, 1, Qt::AlignCenter);
    grid->addWidget(new QLabel(text(uiText(Text::BitmapLayersLabel)), this), 0, 1, 1, kBitmapLayerCount,
                    Qt::AlignCenter);
    for (int k = 1; k <= kBitmapLayerCount; ++k)
        grid->addWidget(new QLabel(QString::number(k), this), 1, k, Qt::AlignCenter);
    for (int r = 0; r < kBitmapColourCount; ++r) {
        const BitmapColour& c = BitmapColours[r];
        auto* swatch = new SwatchButton(QColor(c.r, c.g, c.b), this);
        // The object names are fixed numbers for tests: swatches from swatch101, and for row r and
        // layer k the box layerCheck(10r + 110 + k), so row 2, layer 3 is layerCheck133.
        swatch->setObjectName(QStringLiteral("swatch%1").arg(101 + r));
        swatch->setFixedSize(36, 16);
        grid->addWidget(swatch, 2 + r, 0, Qt::AlignCenter);
        for (int k = 1; k <= kBitmapLayerCount; ++k) {
            auto* box = new QCheckBox(this);
            box->setObjectName(QStringLiteral("layerCheck%1").arg(10 * r + 110 + k));
            grid->addWidget(box, 2 + r, k, Qt::AlignCenter);
            checks_[r][k - 1] = box;
            // clicked reports only the user's clicks; if the controller ignores one (a disabled
            // row), sync puts the box back as it was.
            connect(box, &QCheckBox::clicked, this, [this, r, k](bool on) {
                controller_.layerToggled(r, k, on);
                sync();
            });
        }
    }

    fillList_ = new QComboBox(this);
    fillList_->setObjectName(QStringLiteral("fillList"));
    sizeList_ = new QComboBox(this);
    sizeList_->setObjectName(QStringLiteral("sizeList"));
    sizeList_->setMinimumContentsLength(20);
    connect(fillList_, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        controller_.fillSelected(index);
        sync();
    });
    connect(sizeList_, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        controller_.sizeSelected(index);
        sync();
    });
    auto* lists = new QGridLayout;
    lists->addWidget(new QLabel(text(uiText(Text::BitmapFillLabel)), this), 0, 0);
    lists->addWidget(fillList_, 0, 1);
    lists->addWidget(new QLabel(text(uiText(Text::BitmapSizeLabel)), this), 1, 0);
    lists->addWidget(sizeList_, 1, 1);

    confirm_ = new QPushButton(text(uiText(Text::BitmapConfirm)), this);
    confirm_->setObjectName(QStringLiteral("confirmButton"));
    confirm_->setDefault(true);
    connect(confirm_, &QPushButton::clicked, this, [this] {
        controller_.confirm();
        sync();
    });
    // Cancel does what Escape does: the settings stay as they were.
    auto* cancel = new QPushButton(text(uiText(Text::Cancel)), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &BitmapSettingsDialog::reject);
    auto* bottom = new QHBoxLayout;
    bottom->addLayout(lists);
    bottom->addStretch(1);
    bottom->addWidget(confirm_, 0, Qt::AlignBottom);
    bottom->addWidget(cancel, 0, Qt::AlignBottom);

    // Why the part will be empty, shown while no colour of the picture is ticked.
    nothingAssigned_ = new QLabel(text(uiText(Text::BitmapNothingAssigned)), this);
    nothingAssigned_->setObjectName(QStringLiteral("nothingAssignedLine"));
    nothingAssigned_->setWordWrap(true);
    nothingAssigned_->setStyleSheet(QStringLiteral("color: #b00000"));

    auto* outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addWidget(nothingAssigned_);
    outer->addSpacing(6);
    outer->addLayout(bottom);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    sync();
}

void BitmapSettingsDialog::sync() {
    const BitmapSettingsWindow& w = controller_.window();
    for (int r = 0; r < kBitmapColourCount; ++r)
        for (int k = 0; k < kBitmapLayerCount; ++k) {
            // Blocking signals keeps the state written here from reaching the controller as if the
            // user had acted.
            QSignalBlocker block(checks_[r][k]);
            checks_[r][k]->setEnabled(w.rowEnabled[r]);
            checks_[r][k]->setChecked(w.checked[r][k]);
        }
    auto fill = [](QComboBox* list, const std::vector<std::string>& entries, int selection) {
        QSignalBlocker block(list);
        QStringList items;
        for (const std::string& e : entries) items << QString::fromStdString(e);
        // The items are replaced only when their texts differ, so choosing a size keeps the list
        // as it is, while choosing a fill, which gives new size texts, fills it again.
        bool same = list->count() == items.size();
        for (int i = 0; same && i < items.size(); ++i) same = list->itemText(i) == items[i];
        if (!same) {
            list->clear();
            list->addItems(items);
        }
        // A selection of -1 leaves the combo box showing no entry.
        list->setCurrentIndex(selection);
    };
    fill(fillList_, w.fillEntries, w.fillSelection);
    fill(sizeList_, w.sizeEntries, w.sizeSelection);
    nothingAssigned_->setVisible(w.nothingAssigned);
    // isVisible keeps the constructor's first sync, made before exec shows the dialog, from ending
    // it.
    if (w.closed && isVisible()) done(w.confirmed ? Accepted : Rejected);
}

// Escape, the close button and Cancel all come here, so every way out except confirm cancels in
// the controller.
void BitmapSettingsDialog::reject() {
    controller_.cancel();
    sync();
}

void runBitmapSettingsDialog(BitmapSettingsController& controller, QWidget* owner) {
    BitmapSettingsDialog dialog(controller, owner);
    while (!controller.window().closed) dialog.exec();
}

}  // namespace tarv

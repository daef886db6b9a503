#include "app/MainDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QSignalBlocker>
#include <QWheelEvent>

#include "app/AppIcon.h"
#include "app/BitmapSettingsDialog.h"
#include "app/Controller.h"
#include "base/DisplayText.h"
#include "platform/Platform.h"
#include "platform/QImageCanvas.h"
#include "preview/PreviewRenderer.h"

namespace tarv {

namespace {

// The raw bytes of a list or combo entry; the shown text is only decoded.
constexpr int kRawRole = Qt::UserRole;

QString shown(const std::string& bytes) { return QString::fromStdString(displayText(bytes)); }
QString pathText(const std::string& bytes) { return QFile::decodeName(QByteArray::fromStdString(bytes)); }
std::string pathBytes(const QString& text) { return QFile::encodeName(text).toStdString(); }

}  // namespace

// ---- preview ------------------------------------------------------------------

namespace {

bool sameMapping(const PreviewTransform& a, const PreviewTransform& b) {
    return a.width == b.width && a.height == b.height && a.scale == b.scale && a.ox == b.ox && a.oy == b.oy;
}

// True when the picture must be drawn again for the new state.
bool pictureChanges(const PreviewState* before, const PreviewState& after) {
    return !before || before->fitted != after.fitted || before->options != after.options ||
           (!after.fitted && !sameMapping(before->view, after.view));
}

}  // namespace

PreviewWidget::PreviewWidget(PreviewController& preview, QWidget* parent) : QWidget(parent), preview_(preview) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The cursor's place is shown without a button held; clicks give the
    // keys (Home, + and -) to the preview.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
}

void PreviewWidget::drawPart(const GroupShape* part) {
    part_ = part;
    stale_ = true;
    update();
}

void PreviewWidget::setState(const PreviewState& state) {
    if (pictureChanges(state_.get(), state)) stale_ = true;
    state_ = std::make_unique<PreviewState>(state);
    if (state.dragging)
        setCursor(Qt::ClosedHandCursor);
    else if (state.hasPart)
        setCursor(Qt::CrossCursor);
    else
        unsetCursor();
    update();
}

const QImage& PreviewWidget::image() const {
    if (!part_) {
        image_ = QImage();
        return image_;
    }
    if (stale_ || image_.size() != size()) {
        QImageCanvas canvas(width(), height());
        // Fitted, the canvas fits the part itself: the defined picture.
        const bool fitted = !state_ || state_->fitted;
        drawPreview(canvas, *part_, fitted ? nullptr : &state_->view,
                    state_ ? state_->options : PreviewOptions());
        image_ = canvas.image();
        stale_ = false;
    }
    return image_;
}

void PreviewWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (!part_) return;
    p.drawImage(0, 0, image());
    if (!state_) return;
    // The corner texts on a dark ground, so lines beneath cannot garble them,
    // in the plain face of the desktop, whose digits and points read clearly
    // at this size.
    QFont cornerFont = QGuiApplication::font();
    cornerFont.setPointSize(8);
    p.setFont(cornerFont);
    QFontMetrics fm(cornerFont);
    const int margin = 3;
    auto corner = [&](const std::string& text, bool right) {
        if (text.empty()) return;
        const QString shown = QString::fromStdString(text);
        const int w = fm.horizontalAdvance(shown) + 2 * margin, h = fm.height() + margin;
        const QRect box(right ? width() - w : 0, height() - h, w, h);
        p.fillRect(box, QColor(0, 0, 0, 170));
        p.setPen(QColor(200, 200, 200));
        p.drawText(box, Qt::AlignCenter, shown);
    };
    corner(state_->sizeText, false);
    corner(state_->cursorText, true);
}

void PreviewWidget::resizeEvent(QResizeEvent*) {
    stale_ = true;
    preview_.resized(width(), height());
}

void PreviewWidget::wheelEvent(QWheelEvent* event) {
    const QPoint at = event->position().toPoint();
    preview_.wheel(event->angleDelta().y() / 120.0, at.x(), at.y());
    event->accept();
}

void PreviewWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton || event->button() == Qt::MiddleButton) {
        const QPoint at = event->position().toPoint();
        preview_.pressed(at.x(), at.y());
    }
}

void PreviewWidget::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    preview_.moved(at.x(), at.y());
}

void PreviewWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton || event->button() == Qt::MiddleButton) preview_.released();
}

void PreviewWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) preview_.fit();
}

void PreviewWidget::contextMenuEvent(QContextMenuEvent* event) {
    preview_.contextMenu();
    event->accept();
}

void PreviewWidget::leaveEvent(QEvent*) { preview_.left(); }

void PreviewWidget::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Home: preview_.fit(); break;
    case Qt::Key_Plus:
    case Qt::Key_Equal: preview_.zoomKey(1); break;
    case Qt::Key_Minus: preview_.zoomKey(-1); break;
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

// ---- the dialog ------------------------------------------------------------------

QFont MainDialog::dialogFont() {
    QFont font;
    font.setFamilies({QString::fromUtf8("ＭＳ ゴシック"), QStringLiteral("IPAGothic"),
                      QStringLiteral("Noto Sans Mono CJK JP"), QStringLiteral("monospace")});
    font.setStyleHint(QFont::Monospace);
    font.setPointSize(9);
    return font;
}

QRect MainDialog::dialogUnitsToPixels(int x, int y, int w, int h) const {
    auto px = [this](int du) { return qRound(du * baseX_ / 4.0); };
    auto py = [this](int du) { return qRound(du * baseY_ / 8.0); };
    return QRect(px(x), py(y), px(w), py(h));
}

MainDialog::MainDialog(Controller& controller, QWidget* parent) : QDialog(parent), controller_(controller) {
    setObjectName(QStringLiteral("mainDialog"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QString::fromUtf8(uiText(Text::Caption)));
    setWindowIcon(appIcon());
    setFont(dialogFont());
    setModal(false);

    QFontMetrics fm(font());
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    baseX_ = fm.horizontalAdvance(letters) / 52.0;
    baseY_ = fm.height();

    auto place = [this](QWidget* w, const char* name, int x, int y, int cx, int cy) {
        w->setObjectName(QLatin1String(name));
        w->setGeometry(dialogUnitsToPixels(x, y, cx, cy));
    };

    place(new QLabel(QString::fromUtf8(uiText(Text::FileLabel)), this), "fileLabel", 5, 7, 19, 9);

    libraryCombo_ = new QComboBox(this);
    libraryCombo_->setEditable(true);
    libraryCombo_->setInsertPolicy(QComboBox::NoInsert);
    libraryCombo_->setMaxVisibleItems(8);
    libraryCombo_->lineEdit()->setMaxLength(256);
    // Keys reach the edit field either through the combo box, which holds the
    // focus on a real display and hands them to its field directly, past any
    // filter on the field, or straight to the field; watch both.
    libraryCombo_->installEventFilter(this);
    libraryCombo_->lineEdit()->installEventFilter(this);
    place(libraryCombo_, "libraryCombo", 24, 4, 160, 14);

    browseButton_ = new QPushButton(QStringLiteral("..."), this);
    browseButton_->setAutoDefault(false);
    place(browseButton_, "browseButton", 188, 4, 16, 14);
    browseButton_->installEventFilter(this);

    mirrorCheck_ = new QCheckBox(QString::fromUtf8(uiText(Text::MirrorCheck)), this);
    place(mirrorCheck_, "mirrorCheck", 212, 5, 52, 12);

    copyButton_ = new QPushButton(QString::fromUtf8(uiText(Text::CopyButton)), this);
    copyButton_->setDefault(true);
    place(copyButton_, "copyButton", 272, 4, 36, 14);

    settingsButton_ = new QPushButton(QString::fromUtf8(uiText(Text::SettingsButton)), this);
    settingsButton_->setAutoDefault(false);
    place(settingsButton_, "settingsButton", 320, 4, 36, 14);

    exitButton_ = new QPushButton(QString::fromUtf8(uiText(Text::ExitButton)), this);
    exitButton_->setAutoDefault(false);
    place(exitButton_, "exitButton", 368, 4, 36, 14);

    partList_ = new QListWidget(this);
    partList_->setSelectionMode(QAbstractItemView::SingleSelection);
    partList_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    partList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    place(partList_, "partList", 2, 24, 196, 212);

    preview_ = new PreviewWidget(controller_.preview(), this);
    place(preview_, "preview", 200, 24, 212, 212);

    // The controls end at 412 x 236 dialog units; keep the same margin
    // on the right and at the bottom as on the left.
    QRect client = dialogUnitsToPixels(0, 0, 414, 238);
    setFixedSize(client.width(), client.height());

    // Only user actions reach the controller, never changes made here.
    connect(copyButton_, &QPushButton::clicked, this, [this] { controller_.copy(); });
    connect(exitButton_, &QPushButton::clicked, this, [this] { controller_.closeRequested(); });
    connect(browseButton_, &QPushButton::clicked, this, [this] { controller_.browse(); });
    connect(mirrorCheck_, &QCheckBox::toggled, this, [this](bool on) { controller_.mirrorToggled(on); });
    connect(libraryCombo_, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { controller_.libraryChosen(index); });
    connect(partList_, &QListWidget::currentRowChanged, this, [this](int row) { controller_.partSelected(row); });
    // The double click selects first; the copy follows once that is handled.
    connect(partList_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) {
        QMetaObject::invokeMethod(this, [this] { controller_.copy(); }, Qt::QueuedConnection);
    });
    connect(settingsButton_, &QPushButton::clicked, this, [this] { controller_.settings(); });
    connect(&timer_, &QTimer::timeout, this, [this] { controller_.timerTick(); });

    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

MainDialog::~MainDialog() {
    // The controls report nothing while they are torn down.
    for (QObject* child : children()) child->disconnect(this);
    timer_.stop();
}

// ---- what the controller shows ------------------------------------------------------

void MainDialog::fillLibraryCombo(const std::vector<std::string>& entries, int selected) {
    QSignalBlocker block(libraryCombo_);
    libraryCombo_->clear();
    for (const std::string& file : entries) libraryCombo_->addItem(shown(file), QByteArray::fromStdString(file));
    libraryCombo_->setCurrentIndex(selected);
}

void MainDialog::setLibrarySelection(int index, const std::string& editText) {
    QSignalBlocker block(libraryCombo_);
    libraryCombo_->setCurrentIndex(index);
    if (index < 0) libraryCombo_->setEditText(pathText(editText));
}

void MainDialog::fillPartList(const PartList& entries) {
    QSignalBlocker block(partList_);
    partList_->clear();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string entry(entries[i]);
        auto* item = new QListWidgetItem(shown(partRowText(controller_.app().libraryKind, entries, i)));
        item->setData(kRawRole, QByteArray::fromStdString(entry));
        partList_->addItem(item);
    }
}

void MainDialog::selectPart(int row) {
    QSignalBlocker block(partList_);
    partList_->setCurrentRow(row);
}

void MainDialog::setCopyEnabled(bool enabled) {
    copyButton_->setEnabled(enabled);
    mirrorCheck_->setEnabled(enabled);
}

void MainDialog::showPart(const GroupShape* part) { preview_->drawPart(part); }

void MainDialog::showPreviewState(const PreviewState& state) { preview_->setState(state); }

bool MainDialog::isForeground() { return platform::isForeground(this); }

void MainDialog::minimise() { platform::minimiseWindow(this); }

void MainDialog::restoreAndRaise() { platform::restoreAndRaise(this); }

void MainDialog::startTimer(int periodMs) {
    timer_.setInterval(periodMs);
    timer_.start();
}

void MainDialog::stopTimer() { timer_.stop(); }

void MainDialog::closeWindow() { close(); }

void MainDialog::runBitmapSettings(BitmapSettingsController& dialog) {
    // The part list shows the picture's name before the dialog covers it.
    partList_->repaint();
    runBitmapSettingsDialog(dialog, this);
}

// ---- events ---------------------------------------------------------------------

bool MainDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == browseButton_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        QMetaObject::invokeMethod(this, [this] { controller_.onlineLibraryRequest(); }, Qt::QueuedConnection);
        return true;
    }
    if ((watched == libraryCombo_ || watched == libraryCombo_->lineEdit()) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter here is the typed library, not the dialog's default button.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            controller_.libraryTextEntered(pathBytes(libraryCombo_->currentText()));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void MainDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        controller_.helpKeyPressed();
        return;
    }
    QDialog::keyPressEvent(event);
}

void MainDialog::reject() {
    // Escape is the exit button, as in the dialog this window stands for.
    controller_.closeRequested();
}

void MainDialog::closeEvent(QCloseEvent* event) {
    controller_.windowClosed();
    event->accept();
}

}  // namespace tarv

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
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWheelEvent>
#include <QStyledItemDelegate>
#include <algorithm>

#include "app/AppIcon.h"
#include "app/BackgroundRun.h"
#include "app/BitmapSettingsDialog.h"
#include "app/Controller.h"
#include "app/MainLayout.h"
#include "app/PartListModel.h"
#include "base/LineReader.h"
#include "base/DisplayText.h"
#include "platform/Platform.h"
#include "platform/QImageCanvas.h"
#include "preview/PreviewRenderer.h"

namespace tarv {

namespace {

QString shown(const std::string& bytes) { return QString::fromStdString(displayText(bytes)); }
QString pathText(const std::string& bytes) { return QFile::decodeName(QByteArray::fromStdString(bytes)); }
std::string pathBytes(const QString& text) { return QFile::encodeName(text).toStdString(); }

}  // namespace

// ---- preview ------------------------------------------------------------------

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
    else if (state.measuring || state.measureMode)
        setCursor(Qt::CrossCursor);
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
    if (state_ && !state_->overlay.empty()) {
        // The legend, a measurement and the tip over a copy of the kept picture.
        QImageCanvas over(image());
        drawPreviewOverlay(over, state_->overlay);
        p.drawImage(0, 0, over.image());
    } else {
        p.drawImage(0, 0, image());
    }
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
        // Shift and the left button measure; the middle button always moves.
        const bool measure = event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier);
        preview_.pressed(at.x(), at.y(), measure);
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

namespace {

// The combo's drop-down: recent libraries, below the favourites, carry a
// mark at their right end (only in the list; the field shows the path).
class RecentLibraryDelegate : public QStyledItemDelegate {
public:
    RecentLibraryDelegate(const int* firstRecent, QObject* parent)
        : QStyledItemDelegate(parent), firstRecent_(firstRecent) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        if (index.row() < *firstRecent_) return;
        painter->save();
        QColor mark = option.palette.color((option.state & QStyle::State_Selected) ? QPalette::HighlightedText
                                                                                    : QPalette::PlaceholderText);
        painter->setPen(mark);
        painter->drawText(option.rect.adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter,
                          QString::fromUtf8(uiText(Text::RecentMark)));
        painter->restore();
    }

private:
    const int* firstRecent_;
};

// The controls' object names (tests find the controls by them) and their
// places in the shared layout (app/MainLayout.h).
struct Place {
    const char* name;
    MainControl control;
};
constexpr Place kFileLabel{"fileLabel", MainControl::FileLabel};
constexpr Place kLibraryCombo{"libraryCombo", MainControl::Library};
constexpr Place kBrowseButton{"browseButton", MainControl::Browse};
constexpr Place kMirrorCheck{"mirrorCheck", MainControl::Mirror};
constexpr Place kCopyButton{"copyButton", MainControl::Copy};
constexpr Place kSettingsButton{"settingsButton", MainControl::Settings};
constexpr Place kExitButton{"exitButton", MainControl::Exit};
constexpr Place kPartFilter{"partFilter", MainControl::Filter};
constexpr Place kFilterCount{"filterCount", MainControl::FilterCount};
constexpr Place kPartList{"partList", MainControl::Parts};
constexpr Place kPreview{"preview", MainControl::Preview};
constexpr Place kStatusLine{"statusLine", MainControl::Status};
// The defined list's horizontal extent, in pixels.
constexpr int kListExtent = 600;

}  // namespace

QFont MainDialog::dialogFont() {
    QFont font;
    font.setFamilies({QString::fromUtf8("ＭＳ ゴシック"), QStringLiteral("IPAGothic"),
                      QStringLiteral("Noto Sans Mono CJK JP"), QStringLiteral("monospace")});
    font.setStyleHint(QFont::Monospace);
    font.setPointSize(9);
    return font;
}

QFont MainDialog::nameFont() {
    QFont font = dialogFont();
    // Drawn without smoothing, as the dialog font's bitmaps are: smoothed
    // and hinted, IPAGothic's underscore is a hairline below the baseline
    // that vanishes ("D SOD-123"), most of all in a selected row.
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

QRect MainDialog::dialogUnitsToPixels(int x, int y, int w, int h) const {
    auto px = [this](int du) { return qRound(du * baseX_ / 4.0); };
    auto py = [this](int du) { return qRound(du * baseY_ / 8.0); };
    return QRect(px(x), py(y), px(w), py(h));
}

QSize MainDialog::definedSize() const {
    return dialogUnitsToPixels(0, 0, kMainClientWidth, kMainClientHeight).size();
}

MainDialog::MainDialog(Controller& controller, QWidget* parent) : QDialog(parent), controller_(controller) {
    setObjectName(QStringLiteral("mainDialog"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QString::fromUtf8(uiText(Text::Caption)));
    setWindowIcon(appIcon());
    setFont(dialogFont());
    setModal(false);

    QFontMetrics fm(font());
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    baseX_ = fm.horizontalAdvance(letters) / 52.0;
    baseY_ = fm.height();

    auto name = [](QWidget* w, const Place& place) {
        w->setObjectName(QLatin1String(place.name));
        return w;
    };

    name(new QLabel(QString::fromUtf8(uiText(Text::FileLabel)), this), kFileLabel);

    libraryCombo_ = new QComboBox(this);
    name(libraryCombo_, kLibraryCombo);
    libraryCombo_->setEditable(true);
    libraryCombo_->setFont(nameFont());
    libraryCombo_->setInsertPolicy(QComboBox::NoInsert);
    libraryCombo_->setMaxVisibleItems(8);
    libraryCombo_->lineEdit()->setMaxLength(256);
    libraryCombo_->setItemDelegate(new RecentLibraryDelegate(&firstRecent_, libraryCombo_));
    // Qt's combo box picks the entry equal to the field's text when the field
    // loses the focus, and reports it as chosen: an opened path, now a recent
    // entry, would be listed again. The field only opens on Enter.
    QObject::disconnect(libraryCombo_->lineEdit(), &QLineEdit::editingFinished, libraryCombo_, nullptr);
    // Keys reach the edit field either through the combo box, which holds the
    // focus on a real display and hands them to its field directly, past any
    // filter on the field, or straight to the field; watch both.
    libraryCombo_->installEventFilter(this);
    libraryCombo_->lineEdit()->installEventFilter(this);

    browseButton_ = new QPushButton(QStringLiteral("..."), this);
    name(browseButton_, kBrowseButton);
    browseButton_->setAutoDefault(false);
    browseButton_->installEventFilter(this);

    mirrorCheck_ = new QCheckBox(QString::fromUtf8(uiText(Text::MirrorCheck)), this);
    name(mirrorCheck_, kMirrorCheck);

    copyButton_ = new QPushButton(QString::fromUtf8(uiText(Text::CopyButton)), this);
    name(copyButton_, kCopyButton);
    copyButton_->setDefault(true);

    settingsButton_ = new QPushButton(QString::fromUtf8(uiText(Text::SettingsButton)), this);
    name(settingsButton_, kSettingsButton);
    settingsButton_->setAutoDefault(false);

    exitButton_ = new QPushButton(QString::fromUtf8(uiText(Text::ExitButton)), this);
    name(exitButton_, kExitButton);
    exitButton_->setAutoDefault(false);

    filterEdit_ = new QLineEdit(this);
    name(filterEdit_, kPartFilter);
    filterEdit_->setFont(nameFont());
    filterEdit_->setPlaceholderText(QString::fromUtf8(uiText(Text::FilterPlaceholder)));
    // The clear button is enabled once the field has been painted (eventFilter):
    // finding its icon searches the icon theme, file by file where the theme
    // lacks it, which took 30 to 90 ms before the window could be shown.
    filterEdit_->installEventFilter(this);

    filterCount_ = new QLabel(this);
    name(filterCount_, kFilterCount);
    filterCount_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    partList_ = new QListView(this);
    name(partList_, kPartList);
    partList_->setFont(nameFont());
    partModel_ = new PartListModel(partList_);
    // Rows tall enough for the whole descent of the font, so that an
    // underscore stays inside its row, selected or not.
    const QFontMetrics names(nameFont());
    partModel_->setRowSize(QSize(kListExtent, names.ascent() + names.descent() + 4));
    partList_->setModel(partModel_);
    partList_->setUniformItemSizes(true);
    partList_->setSelectionMode(QAbstractItemView::SingleSelection);
    partList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    partList_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    partList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    preview_ = new PreviewWidget(controller_.preview(), this);
    name(preview_, kPreview);

    statusLine_ = new QLabel(this);
    name(statusLine_, kStatusLine);
    statusLine_->setTextFormat(Qt::PlainText);

    // The defined layout is the first and the smallest size.
    setMinimumSize(definedSize());
    resize(definedSize());
    layoutControls();

    // Only user actions reach the controller, never changes made here.
    connect(copyButton_, &QPushButton::clicked, this, [this] { controller_.copy(); });
    connect(exitButton_, &QPushButton::clicked, this, [this] { controller_.closeRequested(); });
    connect(browseButton_, &QPushButton::clicked, this, [this] { controller_.browse(); });
    connect(mirrorCheck_, &QCheckBox::toggled, this, [this](bool on) { controller_.mirrorToggled(on); });
    connect(libraryCombo_, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { controller_.libraryChosen(index); });
    connect(filterEdit_, &QLineEdit::textChanged, this,
            [this](const QString& text) { controller_.filterChanged(text.toStdString()); });
    connect(partList_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { controller_.partSelected(partModel_->listRow(current.row())); });
    // The double click selects first; the copy follows once that is handled.
    connect(partList_, &QListView::doubleClicked, this, [this](const QModelIndex&) {
        QMetaObject::invokeMethod(this, [this] { controller_.copy(); }, Qt::QueuedConnection);
    });
    connect(settingsButton_, &QPushButton::clicked, this, [this] { controller_.settings(); });
    connect(&timer_, &QTimer::timeout, this, [this] { controller_.timerTick(); });

    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    rememberNormalGeometry();
}

MainDialog::~MainDialog() {
    // The controls report nothing while they are torn down.
    for (QObject* child : children()) child->disconnect(this);
    partList_->selectionModel()->disconnect(this);
    timer_.stop();
}

void MainDialog::layoutControls() {
    const QSize defined = definedSize();
    const int dw = width() - defined.width(), dh = height() - defined.height();
    for (const MainPlace& p : kMainLayout) {
        QWidget* w = nullptr;
        switch (p.control) {
        case MainControl::FileLabel: w = findChild<QLabel*>(QLatin1String(kFileLabel.name)); break;
        case MainControl::Library: w = libraryCombo_; break;
        case MainControl::Browse: w = browseButton_; break;
        case MainControl::Mirror: w = mirrorCheck_; break;
        case MainControl::Copy: w = copyButton_; break;
        case MainControl::Settings: w = settingsButton_; break;
        case MainControl::Exit: w = exitButton_; break;
        case MainControl::Filter: w = filterEdit_; break;
        case MainControl::FilterCount: w = filterCount_; break;
        case MainControl::Parts: w = partList_; break;
        case MainControl::Preview: w = preview_; break;
        case MainControl::Status: w = statusLine_; break;
        }
        if (!w) continue;
        const QRect mapped = dialogUnitsToPixels(p.x, p.y, p.w, p.h);
        const PixelRect r = placeMainControl(p, {mapped.x(), mapped.y(), mapped.width(), mapped.height()}, dw, dh);
        w->setGeometry(r.x, r.y, r.w, r.h);
    }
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

void MainDialog::markRecentLibraries(int firstRecent) {
    firstRecent_ = firstRecent;
    const QString mark = QString::fromUtf8(uiText(Text::RecentMark));
    for (int i = 0; i < libraryCombo_->count(); ++i)
        libraryCombo_->setItemData(i, i >= firstRecent ? QVariant(mark) : QVariant(), Qt::ToolTipRole);
}

void MainDialog::fillPartList(const PartList& entries) {
    QSignalBlocker block(partList_->selectionModel());
    partModel_->setList(&entries, controller_.app().libraryKind);
    // A newly listed library opens at its top.
    partList_->scrollToTop();
    partList_->horizontalScrollBar()->setValue(0);
}

void MainDialog::showFilteredParts(const PartFilter& filter, const std::string& countText) {
    const int selected = controller_.window().partSelection;
    {
        QSignalBlocker block(partList_->selectionModel());
        partModel_->setFilter(&filter);
    }
    filterCount_->setText(QString::fromStdString(countText));
    // The part shown stays selected while the filter lets it through.
    setShownRow(partModel_->shownRow(selected));
    if (selected < 0) partList_->scrollToTop();
}

void MainDialog::showFilterText(const std::string& text) {
    QSignalBlocker block(filterEdit_);
    filterEdit_->setText(QString::fromStdString(text));
}

void MainDialog::setShownRow(int shownRow) {
    QSignalBlocker block(partList_->selectionModel());
    if (shownRow < 0) {
        partList_->selectionModel()->clear();
        return;
    }
    const QModelIndex index = partModel_->index(shownRow, 0);
    partList_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    partList_->scrollTo(index);
}

void MainDialog::selectPart(int row) { setShownRow(partModel_->shownRow(row)); }

void MainDialog::focusPartList() { partList_->setFocus(Qt::OtherFocusReason); }

void MainDialog::showStatus(const std::string& text) {
    const QString t = QString::fromStdString(text);
    statusLine_->setText(t);
    statusLine_->setToolTip(t);
}

void MainDialog::showTitle(const std::string& title) { setWindowTitle(QString::fromStdString(title)); }

void MainDialog::setWindowGeometry(const WindowGeometry& g) {
    maximiseOnShow_ = g.valid && g.maximised;
    if (!g.valid) return;
    const QSize size = QSize(g.width, g.height).expandedTo(minimumSize());
    // A place off every screen (a screen since removed) is not used.
    const QRect frame(QPoint(g.x, g.y), size);
    bool onScreen = false;
    for (QScreen* screen : QGuiApplication::screens())
        onScreen = onScreen || screen->availableGeometry().intersected(frame).width() >= 64;
    resize(size);
    if (onScreen)
        move(g.x, g.y);
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    rememberNormalGeometry();
}

void MainDialog::rememberNormalGeometry() {
    if (isMaximized() || isMinimized() || isFullScreen()) return;
    normalPos_ = pos();
    normalSize_ = size();
}

WindowGeometry MainDialog::windowGeometry() {
    WindowGeometry g;
    g.x = normalPos_.x();
    g.y = normalPos_.y();
    g.width = normalSize_.width();
    g.height = normalSize_.height();
    g.maximised = isMaximized();
    g.valid = g.width > 0 && g.height > 0;
    return g;
}

void MainDialog::showWindow() {
    if (maximiseOnShow_)
        showMaximized();
    else
        show();
}

bool MainDialog::runInBackground(const std::string& title, uint64_t totalBytes, int showAfterMs,
                                 const std::function<void(ReadControl& control)>& work) {
    ReadControl control;
    tarv::runInBackground(this, listingJob(title, totalBytes, showAfterMs, control), QStringLiteral("listingProgress"),
                          onProgressShown, [&] { work(control); });
    return !control.cancel.load();
}

void MainDialog::setCopyEnabled(bool enabled) {
    copyButton_->setEnabled(enabled);
}

void MainDialog::showPart(const GroupShape* part) { preview_->drawPart(part); }

void MainDialog::showPreviewState(const PreviewState& state) { preview_->setState(state); }

bool MainDialog::isForeground() { return platform::isForeground(this); }

bool MainDialog::modalOpen() { return QApplication::activeModalWidget() || QApplication::activePopupWidget(); }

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
    if (watched == filterEdit_ && event->type() == QEvent::Paint && !clearButtonQueued_) {
        clearButtonQueued_ = true;
        QMetaObject::invokeMethod(
            this, [this] { filterEdit_->setClearButtonEnabled(true); }, Qt::QueuedConnection);
    }
    if (watched == browseButton_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        QMetaObject::invokeMethod(this, [this] { controller_.onlineLibraryRequest(); }, Qt::QueuedConnection);
        return true;
    }
    if (watched == filterEdit_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Down (or Enter, which is not the dialog's Copy here) moves into the list.
        if (key == Qt::Key_Down || key == Qt::Key_Return || key == Qt::Key_Enter) {
            controller_.partListEntered();
            return true;
        }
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

void MainDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    layoutControls();
    rememberNormalGeometry();
}

void MainDialog::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    rememberNormalGeometry();
}

void MainDialog::closeEvent(QCloseEvent* event) {
    controller_.windowClosed();
    event->accept();
}

}  // namespace tarv

#include "app/MainDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QFile>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>

#include "app/AppIcon.h"
#include "app/AppState.h"
#include "app/AppTexts.h"
#include "app/Startup.h"
#include "base/DisplayText.h"
#include "base/Paths.h"
#include "config/HostConfig.h"
#include "config/ProfileFile.h"
#include "model/ClipboardWriter.h"
#include "platform/Platform.h"
#include "platform/QImageCanvas.h"
#include "preview/PreviewRenderer.h"
#include "readers/Library.h"

namespace tarv {

namespace {

const char* const kUsageLines[] = {
    "使用方法",
    "１．ファイル名選択コンボボックスでライブラリファイルを選択します。",
    "　　或いは … ボタンを押してライブラリファイルを選択します。",
    "　＊ ビットマップを選択すればライブラリとして取り込むことが出来ます。",
    "",
    "２．リストボックスでライブラリを選択する → ライブラリを表示",
    "　＊ライブラリが一つしかない場合は自動的に選択されます。",
    "",
    "３．コピーボタンを押してクリップボードにコピーします。",
    "　＊又は、選択したライブラリをダブルクリック",
    "　＊部品面反転チェックボックスがチェックされていると部品面を反転して",
    "　　コピーします。",
    "",
    "動作",
    "① コピーボタンを押すと選択しているライブラリをクリップボードに",
    "　 コピーします(TARVを開き、操作中で無ければ自動的に張付けます)",
    "",
    "② 設定ボタンを押すと tarv.iniファイルを選択できます。",
    "　 又、最前面表示キーを設定できます。",
    "",
    "③ 最前面表示キーを押すと他のウインドーに隠れてれば最前面に表示します。",
    "　 (設定していなければ F5 キーが最前面表示キーです)",
    "",
    "＊ インターネットに接続していれば … ボタンを右クリックすると",
    "　 インターネットからKiCadのライブラリを読込めます。",
    "　 又、一回読込んだデータは約一週間キャッシュしています。",
    "　キャッシュしたデータを利用出来る時はインターネットにアクセスしません",
    "　設定/ライブラリキャッシュクリア でキャッシュを全てクリアできます。",
    "　KiCadライブラリ選択ダイアログで右クリックをすれば選択したライブラリを",
    "　クリアします。",
    "",
    "※KiCad,Eagle等の TARV以外のライブラリは各ライブラリの著作権に応じて",
    "　ご利用ください。",
};

constexpr int kVkF1 = 0x70;
// The raw bytes of a list or combo entry; the shown text is only decoded.
constexpr int kRawRole = Qt::UserRole;

QString shown(const std::string& bytes) { return QString::fromStdString(displayText(bytes)); }
QString pathText(const std::string& bytes) { return QFile::decodeName(QByteArray::fromStdString(bytes)); }
std::string pathBytes(const QString& text) { return QFile::encodeName(text).toStdString(); }

}  // namespace

// ---- preview ------------------------------------------------------------------

PreviewWidget::PreviewWidget(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PreviewWidget::drawPart(const GroupShape* part) {
    if (!part) {
        image_ = QImage();
    } else {
        QImageCanvas canvas(width(), height());
        drawPreview(canvas, *part);
        image_ = canvas.image();
    }
    update();
}

void PreviewWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    const GroupShape* part = appState().currentPart.get();
    if (!part) return;
    if (image_.isNull() || image_.size() != size()) {
        QImageCanvas canvas(width(), height());
        drawPreview(canvas, *part);
        image_ = canvas.image();
    }
    p.drawImage(0, 0, image_);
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

QString MainDialog::usageText() {
    QStringList lines;
    for (const char* line : kUsageLines) lines << QString::fromUtf8(line);
    return lines.join(QLatin1Char('\n'));
}

QRect MainDialog::dialogUnitsToPixels(int x, int y, int w, int h) const {
    auto px = [this](int du) { return qRound(du * baseX_ / 4.0); };
    auto py = [this](int du) { return qRound(du * baseY_ / 8.0); };
    return QRect(px(x), py(y), px(w), py(h));
}

MainDialog::MainDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("mainDialog"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("TarvLibView"));
    setWindowIcon(appIcon());
    setFont(dialogFont());
    setModal(false);
    settingsPath_ = ownSettingsPath();

    QFontMetrics fm(font());
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    baseX_ = fm.horizontalAdvance(letters) / 52.0;
    baseY_ = fm.height();

    auto place = [this](QWidget* w, const char* name, int x, int y, int cx, int cy) {
        w->setObjectName(QLatin1String(name));
        w->setGeometry(dialogUnitsToPixels(x, y, cx, cy));
    };

    place(new QLabel(QStringLiteral("File"), this), "fileLabel", 5, 7, 19, 9);

    libraryCombo_ = new QComboBox(this);
    libraryCombo_->setEditable(true);
    libraryCombo_->setInsertPolicy(QComboBox::NoInsert);
    libraryCombo_->setMaxVisibleItems(8);
    place(libraryCombo_, "libraryCombo", 24, 4, 160, 14);

    browseButton_ = new QPushButton(QStringLiteral("..."), this);
    browseButton_->setAutoDefault(false);
    place(browseButton_, "browseButton", 188, 4, 16, 14);
    browseButton_->installEventFilter(this);

    mirrorCheck_ = new QCheckBox(QString::fromUtf8("部品面反転"), this);
    place(mirrorCheck_, "mirrorCheck", 212, 5, 52, 12);

    copyButton_ = new QPushButton(QString::fromUtf8("コピー"), this);
    copyButton_->setDefault(true);
    place(copyButton_, "copyButton", 272, 4, 36, 14);

    settingsButton_ = new QPushButton(QString::fromUtf8("設定"), this);
    settingsButton_->setAutoDefault(false);
    place(settingsButton_, "settingsButton", 320, 4, 36, 14);

    exitButton_ = new QPushButton(QString::fromUtf8("終了"), this);
    exitButton_->setAutoDefault(false);
    place(exitButton_, "exitButton", 368, 4, 36, 14);

    partList_ = new QListWidget(this);
    partList_->setSelectionMode(QAbstractItemView::SingleSelection);
    partList_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    partList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    place(partList_, "partList", 2, 24, 196, 212);

    preview_ = new PreviewWidget(this);
    place(preview_, "preview", 200, 24, 212, 212);

    // The controls end at 412 x 236 dialog units; keep the same margin
    // on the right and at the bottom as on the left.
    QRect client = dialogUnitsToPixels(0, 0, 414, 238);
    setFixedSize(client.width(), client.height());

    // Only user actions reach the handlers, never changes made here.
    connect(copyButton_, &QPushButton::clicked, this, [this] { copyCommand(); });
    connect(exitButton_, &QPushButton::clicked, this, [this] { close(); });
    connect(browseButton_, &QPushButton::clicked, this, [this] { browseCommand(); });
    connect(libraryCombo_, qOverload<int>(&QComboBox::activated), this, [this](int) { libraryChosen(); });
    connect(partList_, &QListWidget::currentRowChanged, this, [this](int) { partSelectionChanged(); });
    connect(partList_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) {
        QMetaObject::invokeMethod(this, [this] { copyCommand(); }, Qt::QueuedConnection);
    });
    connect(settingsButton_, &QPushButton::clicked, this, [this] { settingsCommand(); });

    hooks_.execMenu = [](QMenu& menu) {
        QAction* chosen = menu.exec(QCursor::pos());
        return chosen ? chosen->data().toInt() : 0;
    };
    hooks_.isKeyDown = [](int vk) { return platform::isKeyDown(vk); };
    hooks_.isForeground = [this] { return platform::isForeground(this); };
    hooks_.putClipboard = [](const std::vector<uint8_t>& block) { return platform::putClipboardBlock(block); };
    hooks_.handOffToHost = [] { platform::handOffToHost(); };
    hooks_.minimise = [this] { platform::minimiseWindow(this); };
    hooks_.restoreAndRaise = [this] { platform::restoreAndRaise(this); };

    fillLibraryCombo();
    listParts();
    setCopyEnabled(false);

    timer_.setInterval(100);
    connect(&timer_, &QTimer::timeout, this, [this] { timerTick(); });
    timer_.start();

    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

MainDialog::~MainDialog() = default;

void MainDialog::setCopyEnabled(bool enabled) {
    copyButton_->setEnabled(enabled);
    mirrorCheck_->setEnabled(enabled);
}

// ---- commands ------------------------------------------------------------------

void MainDialog::copyCommand() {
    const GroupShape* part = appState().currentPart.get();
    // A failed copy is silent; the host editor is only asked to paste a copy.
    if (part && copyPartToClipboard(*part) == 0) hooks_.handOffToHost();
}

int MainDialog::copyPartToClipboard(const GroupShape& part) {
    return hooks_.putClipboard(clipboardBlock(part, mirrorCheck_->isChecked()));
}

void MainDialog::browseCommand() {
    if (browseLibrary() == 0) runLibraryChoice();
}

void MainDialog::libraryChosen() { runLibraryChoice(); }

void MainDialog::runLibraryChoice() {
    listParts();
    setCopyEnabled(false);
    clearPreview();
    autoSelectSinglePart();
}

void MainDialog::partSelectionChanged() {
    clearPreview();
    loadSelectedPart();
    const GroupShape* part = appState().currentPart.get();
    if (part) preview_->drawPart(part);
    setCopyEnabled(part != nullptr);
}

void MainDialog::settingsCommand() {
    if (showSettingsMenu() != 0) return;
    {
        QSignalBlocker block(libraryCombo_);
        libraryCombo_->clear();
    }
    clearPreview();
    loadHostConfig();
    fillLibraryCombo();
    listParts();
    setCopyEnabled(false);
}

void MainDialog::showUsage() {
    AppState& st = appState();
    st.helpOpen = 1;
    platform::prompts().message(this, usageText());
    st.helpOpen = 0;
}

LibraryChooser& MainDialog::chooser() {
    if (!chooser_) {
        onlineView_ = std::make_unique<LibraryDialogView>(this);
        OnlineContext context;
        context.settings = readOnlineSettings(settingsPath_);
        chooser_ = std::make_unique<LibraryChooser>(*onlineView_, context);
    }
    return *chooser_;
}

void MainDialog::onlineLibraryRequest() {
    AppState& st = appState();
    PartList parts;
    std::string archive;
    int r = chooser().chooseAndOpen(parts, archive);
    if (r == 1) return;  // nothing chosen, or cancelled: the window stays as it was
    clearPreview();
    QSignalBlocker block(partList_);
    partList_->clear();
    if (r < 0) {
        setCopyEnabled(false);
        return;
    }
    {
        QSignalBlocker comboBlock(libraryCombo_);
        libraryCombo_->setCurrentIndex(-1);
        libraryCombo_->setEditText(QString());
    }
    st.libraryKind = OnlineLibrary;
    st.libraryPath = archive;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string entry(parts[i]);
        auto* item = new QListWidgetItem(shown(entry));
        item->setData(kRawRole, QByteArray::fromStdString(entry));
        partList_->addItem(item);
    }
    setCopyEnabled(false);
    autoSelectSinglePart();
}

void MainDialog::clearLibraryCache() { chooser().clearCache(); }

void MainDialog::timerTick() {
    AppState& st = appState();
    if (hooks_.isForeground()) {
        if (st.helpOpen == 0 && hooks_.isKeyDown(kVkF1) && hooks_.isForeground()) {
            st.helpOpen = 1;
            QMetaObject::invokeMethod(this, [this] { showUsage(); }, Qt::QueuedConnection);
        }
        return;
    }
    int index = st.topmostKeyIndex;
    if (index < 0 || index >= kTopmostKeyCount || raising_) return;
    int vk = TopmostKeyTable[index].virtualKey;
    if (vk == 0 || !hooks_.isKeyDown(vk)) return;
    // Minimise, then restore 100 ms later: a window manager that refuses to
    // raise a window on request still shows a window being restored.
    raising_ = true;
    hooks_.minimise();
    QTimer::singleShot(100, this, [this] {
        hooks_.restoreAndRaise();
        raising_ = false;
    });
}

// ---- settings menu ---------------------------------------------------------------

int MainDialog::showSettingsMenu() {
    AppState& st = appState();
    QMenu menu(this);
    menu.addAction(QString::fromUtf8("tarv.iniファイル設定"))->setData(kCommandHostConfig);
    QMenu* keys = menu.addMenu(QString::fromUtf8("最前面表示キー"));
    static const char* const kKeyLabels[kTopmostKeyCount] = {"NONE", "F2", "F3", "F4",  "F5",  "F6",
                                                             "F7",   "F8", "F9", "F10", "F11", "F12"};
    for (int i = 0; i < kTopmostKeyCount; ++i) {
        QAction* a = keys->addAction(QLatin1String(kKeyLabels[i]));
        a->setData(kCommandKeyNone + i);
        a->setCheckable(true);
        a->setChecked(i == st.topmostKeyIndex);
    }
    menu.addAction(QString::fromUtf8("ライブラリキャッシュクリア"))->setData(kCommandClearCache);
    menu.addSeparator();
    menu.addAction(QString::fromUtf8("使用方法"))->setData(kCommandUsage);

    int command = hooks_.execMenu(menu);
    platform::Prompts& ask = platform::prompts();

    if (command == kCommandHostConfig) {
        QString chosen = ask.openFile(this, texts::hostConfigFilters(), QString(), pathText(st.hostConfigPath));
        if (chosen.isEmpty()) return -1;
        std::string path = pathBytes(chosen);
        if (path.find(".ini") == std::string::npos) {
            st.hostConfigPath.clear();
            ask.message(this, QString::fromUtf8(texts::kNotIniFile));
            return -2;
        }
        st.hostConfigPath = path;
        if (!fileOpens(folderOf(path) + "tarvfont.dat")) {
            ask.message(this, QString::fromUtf8(texts::kFontMissing));
            return -3;
        }
        writeProfileString(settingsPath_, "Config", "TarvIni", path);
        return 0;
    }
    if (command == kCommandClearCache) {
        clearLibraryCache();
        return -1;
    }
    if (command >= kCommandKeyNone && command < kCommandKeyNone + kTopmostKeyCount) {
        st.topmostKeyIndex = command - kCommandKeyNone;
        writeProfileString(settingsPath_, "Config", "TopViewKey", TopmostKeyTable[st.topmostKeyIndex].name);
        return -1;
    }
    if (command == kCommandUsage) showUsage();
    return -1;
}

// ---- libraries and parts --------------------------------------------------------

void MainDialog::fillLibraryCombo() {
    QSignalBlocker block(libraryCombo_);
    libraryCombo_->lineEdit()->setMaxLength(256);
    for (const std::string& file : hostConfig().libraryFiles)
        libraryCombo_->addItem(shown(file), QByteArray::fromStdString(file));
    libraryCombo_->setCurrentIndex(libraryCombo_->count() > 0 ? 0 : -1);
}

int MainDialog::browseLibrary() {
    AppState& st = appState();
    QStringList filters{QString::fromUtf8("ライブラリ|*.lib;*.lbr;*.brd;*.mod;*.kicad_mod;*.kicad_pcb;*.zip"),
                        QString::fromUtf8("ビットマップ|*.bmp;*.gif;*.jpg"), QString::fromUtf8("全て|*.*")};
    QString chosen = platform::prompts().openFile(this, filters, pathText(st.browseFolder), QString());
    if (chosen.isEmpty()) return -1;
    std::string path = pathBytes(chosen);
    QSignalBlocker block(libraryCombo_);
    libraryCombo_->setCurrentIndex(-1);
    st.libraryPath = path;
    libraryCombo_->setEditText(chosen);
    std::size_t slash = path.find_last_of('/');
    st.browseFolder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    return 0;
}

void MainDialog::listParts() {
    AppState& st = appState();
    QSignalBlocker block(partList_);
    partList_->clear();

    std::string text;
    int index = libraryCombo_->currentIndex();
    if (index >= 0)
        text = libraryCombo_->itemData(index, kRawRole).toByteArray().toStdString();
    else if (!st.libraryPath.empty())
        text = st.libraryPath;
    else
        text = pathBytes(libraryCombo_->currentText().left(255));

    PartList entries;
    tarv::listParts(text, entries);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string entry(entries[i]);
        auto* item = new QListWidgetItem(shown(entry));
        item->setData(kRawRole, QByteArray::fromStdString(entry));
        partList_->addItem(item);
    }
}

void MainDialog::loadSelectedPart() {
    QListWidgetItem* item = partList_->currentItem();
    if (!item) return;  // nothing selected: no part
    AppState& st = appState();
    bool crcError = false;
    st.currentPart = loadPart(st.libraryKind, st.libraryPath, item->data(kRawRole).toByteArray().toStdString(),
                              &crcError);
    if (crcError) platform::prompts().message(this, QString::fromUtf8(onlinetexts::kCrcError));
}

void MainDialog::clearPreview() {
    appState().currentPart.reset();
    preview_->drawPart(nullptr);
}

void MainDialog::autoSelectSinglePart() {
    if (partList_->count() != 1) return;
    {
        QSignalBlocker block(partList_);
        partList_->setCurrentRow(0);
    }
    // Loads as if the user had clicked it, once the current handler is done.
    QMetaObject::invokeMethod(this, [this] { partSelectionChanged(); }, Qt::QueuedConnection);
}

// ---- events ---------------------------------------------------------------------

bool MainDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == browseButton_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        QMetaObject::invokeMethod(this, [this] { onlineLibraryRequest(); }, Qt::QueuedConnection);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void MainDialog::keyPressEvent(QKeyEvent* event) {
    // On X11 the timer reads F1 from the keyboard; elsewhere the key event
    // is all there is.
    if (event->key() == Qt::Key_F1 && !platform::hasX11()) {
        if (appState().helpOpen == 0) showUsage();
        return;
    }
    QDialog::keyPressEvent(event);
}

void MainDialog::reject() {
    // Escape is the exit button, as in the dialog this window stands for.
    close();
}

void MainDialog::closeEvent(QCloseEvent* event) {
    timer_.stop();
    event->accept();
}

}  // namespace tarv

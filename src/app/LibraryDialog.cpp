#include "app/LibraryDialog.h"

#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QHBoxLayout>
#include <atomic>
#include <thread>

#include "app/MainDialog.h"
#include "base/DisplayText.h"

namespace tarv {

namespace {

QString fromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

// Right-button releases on the list, passed to the chooser.
class RightClickFilter : public QObject {
public:
    RightClickFilter(QListWidget* list, std::function<void(int)> action)
        : QObject(list), list_(list), action_(std::move(action)) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonRelease ||
            static_cast<QMouseEvent*>(event)->button() != Qt::RightButton)
            return false;
        int row = list_->currentRow();
        if (row < 0 || !list_->currentItem()->isSelected()) return false;
        action_(row);
        return true;
    }

private:
    QListWidget* list_;
    std::function<void(int)> action_;
};

}  // namespace

LibraryDialogView::LibraryDialogView(QWidget* owner) : owner_(owner) {}

int LibraryDialogView::runWithProgress(const std::string& title,
                                       const std::function<int(const FetchControl&)>& work) {
    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};
    std::atomic<uint64_t> received{0};
    std::atomic<uint64_t> total{0};
    int result = 0;
    FetchControl control;
    control.cancel = &cancel;
    control.progress = [&received, &total](uint64_t bytes, uint64_t of) {
        total = of;
        received = bytes;
    };
    std::thread worker([&] {
        result = work(control);
        done = true;
    });

    QProgressDialog progress(owner_);
    progress.setObjectName(QStringLiteral("onlineProgress"));
    progress.setWindowTitle(QStringLiteral("TarvLibView"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setRange(0, 0);
    progress.setMinimumDuration(0);
    progress.setCancelButtonText(QString::fromUtf8(uiText(Text::Cancel)));
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    const QString label = fromUtf8(title);
    progress.setLabelText(label);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&progress, &QProgressDialog::canceled, [&] {
        cancel = true;  // the request ends within one wait slice
    });
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done) {
            loop.quit();
            return;
        }
        const uint64_t bytes = received.load(), of = total.load();
        // A known total shows as a bar; without one the bar only says "busy".
        if (of > 0) {
            progress.setRange(0, 100);
            progress.setValue(static_cast<int>(bytes >= of ? 100 : bytes * 100 / of));
        } else if (progress.maximum() != 0) {
            progress.setRange(0, 0);
        }
        progress.setLabelText(label + QStringLiteral("\n") + fromUtf8(receivedText(bytes, of)));
    });
    poll.start(50);
    progress.show();
    if (onProgressShown) QTimer::singleShot(0, &progress, [&] { onProgressShown(&progress); });
    if (!done) loop.exec();
    worker.join();
    poll.stop();
    progress.hide();
    return result;
}

LibraryDialogAnswer LibraryDialogView::showLibraryDialog(const std::vector<std::string>& names, int selected,
                                                         const std::string& note,
                                                         const std::function<void(int)>& onRightClick) {
    QDialog dialog(owner_);
    dialog.setObjectName(QStringLiteral("libraryDialog"));
    dialog.setWindowTitle(QString::fromUtf8(uiText(Text::LibraryDialogTitle)));
    dialog.setFont(MainDialog::dialogFont());
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("libraryList"));
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    for (const std::string& name : names) list->addItem(QString::fromStdString(displayText(name)));
    if (selected >= 0 && selected < list->count()) list->setCurrentRow(selected);
    auto* select = new QPushButton(QString::fromUtf8(uiText(Text::LibrarySelect)), &dialog);
    select->setObjectName(QStringLiteral("selectButton"));
    select->setDefault(true);
    auto* cancel = new QPushButton(QString::fromUtf8(uiText(Text::Cancel)), &dialog);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(select);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(&dialog);
    if (!note.empty()) {
        auto* noteLabel = new QLabel(fromUtf8(note), &dialog);
        noteLabel->setObjectName(QStringLiteral("libraryNote"));
        noteLabel->setWordWrap(true);
        layout->addWidget(noteLabel);
    }
    layout->addWidget(list);
    layout->addLayout(buttons);
    dialog.resize(320, 360);

    LibraryDialogAnswer answer;
    auto confirm = [&] {
        answer.confirmed = true;
        QListWidgetItem* item = list->currentItem();
        answer.index = item && item->isSelected() ? list->currentRow() : -1;
        dialog.accept();
    };
    QObject::connect(select, &QPushButton::clicked, &dialog, confirm);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, [&](QListWidgetItem*) { confirm(); });
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    list->viewport()->installEventFilter(new RightClickFilter(list, onRightClick));
    if (onDialogShown) QTimer::singleShot(0, &dialog, [&] { onDialogShown(&dialog); });
    dialog.exec();
    return answer;
}

}  // namespace tarv

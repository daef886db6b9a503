/*
 * Implements the Qt windows of the online library chooser. runWithProgress runs a fetch job
 * through runInBackground with a progress window and returns the int that the work produced.
 * showLibraryDialog builds a modal list of the given names, runs it with exec, and reports whether
 * the user confirmed and which row was chosen. Right-button releases on the list go to a caller's
 * callback through an event filter. The onDialogShown and onProgressShown hooks receive each
 * window once it is up.
 */
#include "app/LibraryDialog.h"

#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QHBoxLayout>

#include "app/BackgroundRun.h"
#include "app/MainDialog.h"
#include "base/DisplayText.h"

namespace tarv {

namespace {

// Passes the byte count explicitly, so the conversion covers the whole string, embedded zero bytes
// included.
QString fromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

// Right-button releases on the list, passed to the chooser.
class RightClickFilter : public QObject {
public:
    // The list is the filter's parent, so the filter is deleted along with the list.
    RightClickFilter(QListWidget* list, std::function<void(int)> action)
        : QObject(list), list_(list), action_(std::move(action)) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonRelease ||
            static_cast<QMouseEvent*>(event)->button() != Qt::RightButton)
            return false;
        int row = list_->currentRow();
        // A current row can exist with its item deselected; only a selected row triggers the
        // action, and otherwise the release passes on to the list.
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
    FetchProgress request;
    // The work's return value is written through the reference capture and read once
    // runInBackground returns.
    int result = 0;
    runInBackground(owner_, request.job(title), QStringLiteral("onlineProgress"), onProgressShown,
                    [&] { result = work(request.control()); });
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
    list->setFont(MainDialog::nameFont());  // names such as Resistors_THT keep their underscores
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    for (const std::string& name : names) list->addItem(QString::fromStdString(displayText(name)));
    // An out-of-range selection, such as 5 with three names, leaves the list without a current
    // row.
    if (selected >= 0 && selected < list->count()) list->setCurrentRow(selected);
    auto* select = new QPushButton(QString::fromUtf8(uiText(Text::LibrarySelect)), &dialog);
    select->setObjectName(QStringLiteral("selectButton"));
    select->setDefault(true);
    auto* cancel = new QPushButton(QString::fromUtf8(uiText(Text::Cancel)), &dialog);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // Enter should trigger Select, the default button, never Cancel.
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
        // Confirming with nothing selected still sets confirmed, with index -1.
        answer.index = item && item->isSelected() ? list->currentRow() : -1;
        dialog.accept();
    };
    QObject::connect(select, &QPushButton::clicked, &dialog, confirm);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, [&](QListWidgetItem*) { confirm(); });
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    // Mouse events arrive at the viewport rather than the list widget, so the filter watches the
    // viewport.
    list->viewport()->installEventFilter(new RightClickFilter(list, onRightClick));
    // A zero-delay timer fires only once exec's event loop is running, so the hook sees the dialog
    // already shown.
    if (onDialogShown) QTimer::singleShot(0, &dialog, [&] { onDialogShown(&dialog); });
    dialog.exec();
    // Cancel or closing the window leaves the answer as it was constructed.
    return answer;
}

}  // namespace tarv

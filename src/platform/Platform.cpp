// Clipboard, single instance and prompts of the platform layer.
#include "platform/Platform.h"

#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeData>

#include <cstdlib>
#include <unistd.h>

#include "model/ClipboardWriter.h"
#include "platform/InstanceLock.h"

namespace tarv::platform {

int putClipboardBlock(const std::vector<uint8_t>& block) {
    QClipboard* clipboard = qGuiApp ? QGuiApplication::clipboard() : nullptr;
    if (!clipboard)
        return -4;
    const QByteArray bytes(reinterpret_cast<const char*>(block.data()), static_cast<qsizetype>(block.size()));
    auto* data = new QMimeData;  // the clipboard takes ownership
    data->setData(QString::fromLatin1(kClipboardFormatName), bytes);
    clipboard->setMimeData(data, QClipboard::Clipboard);
    // Taking the X selection can fail; then the clipboard does not hand out
    // our block and the copy must not count as done.
    const QMimeData* now = clipboard->mimeData(QClipboard::Clipboard);
    if (!now || now->data(QString::fromLatin1(kClipboardFormatName)) != bytes)
        return -5;
    return 0;
}

bool acquireSingleInstance() {
    // The descriptor stays open (and locked) until the process ends.
    static int held = -1;
    if (held >= 0)
        return true;
    const uid_t uid = getuid();
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    LockResult r = LockResult::Unavailable;
    if (runtime && runtime[0] == '/')
        r = lockInstanceFile(runtime, false, uid, &held);
    if (r == LockResult::Unavailable)
        r = lockInstanceFile(instanceLockFolder(nullptr, uid), true, uid, &held);
    // Only a lock held by another instance stops the start; when no lock can
    // be made at all the viewer still runs, as it would without the mutex.
    return r != LockResult::HeldElsewhere;
}

namespace {

class QtPrompts : public Prompts {
public:
    void message(QWidget* owner, const QString& text) override {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("TarvLibView"), text, QMessageBox::Ok, owner);
        box.exec();
    }

    QString openFile(QWidget* owner, const QStringList& filters, const QString& initialFolder,
                     const QString& initialFile) override {
        QFileDialog dialog(owner);
        dialog.setWindowTitle(QString());
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        // Only the filter's name shows, as in the Windows dialog.
        dialog.setOption(QFileDialog::HideNameFilterDetails, true);
        QStringList qtFilters;
        for (const QString& f : filters) {
            const qsizetype bar = f.indexOf(QLatin1Char('|'));
            const QString name = bar < 0 ? f : f.left(bar);
            QString patterns = bar < 0 ? f : f.mid(bar + 1);
            patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
            qtFilters << name + QStringLiteral(" (") + patterns + QLatin1Char(')');
        }
        if (!qtFilters.isEmpty()) {
            dialog.setNameFilters(qtFilters);
            dialog.selectNameFilter(qtFilters.front());
        }
        if (!initialFolder.isEmpty())
            dialog.setDirectory(initialFolder);
        if (!initialFile.isEmpty()) {
            const QFileInfo info(initialFile);
            if (initialFile.contains(QLatin1Char('/')))
                dialog.setDirectory(info.absolutePath());
            dialog.selectFile(info.fileName());
        }
        if (dialog.exec() != QDialog::Accepted)
            return QString();
        const QStringList chosen = dialog.selectedFiles();
        return chosen.isEmpty() ? QString() : chosen.front();
    }
};

Prompts* replacementPrompts = nullptr;

}  // namespace

Prompts& prompts() {
    static QtPrompts qtPrompts;
    return replacementPrompts ? *replacementPrompts : qtPrompts;
}

void setPrompts(Prompts* replacement) { replacementPrompts = replacement; }

}  // namespace tarv::platform

#include "platform/QtServices.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "base/Paths.h"
#include "platform/InstanceChannel.h"
#include "platform/Platform.h"
#include "platform/QtMenu.h"
#include "platform/WineHandOff.h"

namespace tarv::platform {

namespace {

QString pathText(const std::string& bytes) { return QFile::decodeName(QByteArray::fromStdString(bytes)); }

// Wine starts a program in about a second once its server runs.
constexpr int kHandOffHelperTimeoutMs = 15000;

}  // namespace

void QtQuestions::message(const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(uiText(Text::Caption)), QString::fromStdString(text),
                    QMessageBox::Ok, owner_);
    box.button(QMessageBox::Ok)->setText(QString::fromUtf8(uiText(Text::Ok)));
    box.exec();
}

bool QtQuestions::askYesNo(const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(uiText(Text::Caption)), QString::fromStdString(text),
                    QMessageBox::Yes | QMessageBox::No, owner_);
    // Qt's own button texts would be English beside a Japanese question.
    box.button(QMessageBox::Yes)->setText(QString::fromUtf8(uiText(Text::Yes)));
    box.button(QMessageBox::No)->setText(QString::fromUtf8(uiText(Text::No)));
    return box.exec() == QMessageBox::Yes;
}

namespace {

// The file dialog; when a filter names folders ("*.pretty"), a folder of
// that name is chosen by Open instead of being entered.
class OpenDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;
    QStringList folderPatterns;
    QString chosenFolder;

    void accept() override {
        const QStringList selected = selectedFiles();
        if (selected.size() == 1 && QFileInfo(selected.front()).isDir()) {
            const QString name = QFileInfo(selected.front()).fileName();
            for (const QString& pattern : folderPatterns)
                if (QDir::match(pattern, name)) {
                    chosenFolder = selected.front();
                    QDialog::accept();
                    return;
                }
        }
        QFileDialog::accept();
    }
};

}  // namespace

std::optional<std::string> QtQuestions::openFile(const std::vector<texts::FileFilter>& filters,
                                                 const std::string& initialFolder, const std::string& initialFile) {
    OpenDialog dialog(owner_);
    dialog.setObjectName(QStringLiteral("openFileDialog"));
    dialog.setWindowTitle(QString());
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Only the filter's name shows, as in the Windows dialog.
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    QStringList qtFilters;
    for (const texts::FileFilter& f : filters) {
        QString patterns = QString::fromStdString(f.patterns);
        for (const QString& p : patterns.split(QLatin1Char(';')))
            if (p == QLatin1String("*.pretty")) dialog.folderPatterns << p;
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        qtFilters << QString::fromStdString(f.name) + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    // Folders are chosen through Qt's own dialog, which lets Open take one.
    if (!dialog.folderPatterns.isEmpty()) dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (!qtFilters.isEmpty()) {
        dialog.setNameFilters(qtFilters);
        dialog.selectNameFilter(qtFilters.front());
    }
    if (!initialFolder.empty()) dialog.setDirectory(pathText(initialFolder));
    if (!initialFile.empty()) {
        const QFileInfo info(pathText(initialFile));
        if (initialFile.find('/') != std::string::npos) dialog.setDirectory(info.absolutePath());
        dialog.selectFile(info.fileName());
    }
    if (onOpenFileShown) QTimer::singleShot(0, &dialog, [this, &dialog] { onOpenFileShown(&dialog); });
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    if (!dialog.chosenFolder.isEmpty()) return QFile::encodeName(dialog.chosenFolder).toStdString();
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return QFile::encodeName(chosen.front()).toStdString();
}

int QtQuestions::chooseFromMenu(const std::vector<MenuItem>& items) {
    QMenu menu(owner_);
    fillMenu(menu, items);
    QAction* chosen = menu.exec(QCursor::pos());
    return chosen ? chosen->data().toInt() : 0;
}

int QtServices::putClipboard(const std::vector<uint8_t>& block) { return putClipboardBlock(block); }

void QtServices::handOffToHost(const std::string& wineHandOff, std::function<void(HandOff)> done) {
    if (platform::handOffToHost()) {
        done(HandOff::Taken);
        return;
    }
    // No host window on X11: perhaps the host editor runs under Wine.
    const WineHandOffSetting setting = parseWineHandOff(wineHandOff);
    const std::string helper = programFolder() + "tarvhandoff.exe";
    const bool winePresent = setting.mode == WineHandOffSetting::Mode::Auto && wineWindowPresent();
    const WineHandOffPlan plan =
        planWineHandOff(setting, helper, fileOpens(helper), findOnPath("wine", std::getenv("PATH")), winePresent);
    if (plan.action != WineHandOffPlan::Action::Run) {
        done(plan.action == WineHandOffPlan::Action::HelperMissing ? HandOff::HelperMissing : HandOff::NoHost);
        return;
    }
    // An argument vector, no shell. The helper's exit status tells whether
    // it posted the paste command, so it is waited for, without blocking.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(QFile::decodeName(QByteArray::fromStdString(plan.command.front())));
    QStringList arguments;
    for (std::size_t i = 1; i < plan.command.size(); ++i)
        arguments << QFile::decodeName(QByteArray::fromStdString(plan.command[i]));
    process->setArguments(arguments);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    auto answered = std::make_shared<bool>(false);
    auto answer = [process, answered, done = std::move(done)](HandOff result) {
        if (*answered) return;
        *answered = true;
        process->deleteLater();
        done(result);
    };
    QObject::connect(process, &QProcess::finished, process, [answer](int status, QProcess::ExitStatus how) {
        answer(handOffOutcome(true, how == QProcess::NormalExit, status));
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [answer](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) answer(handOffOutcome(false, false, 0));
    });
    // A helper that hangs is ended: not taken.
    QTimer::singleShot(kHandOffHelperTimeoutMs, process, [process] {
        if (process->state() != QProcess::NotRunning) process->kill();
    });
    process->start();
}

bool QtServices::isKeyDown(int vk) { return platform::isKeyDown(vk); }

bool QtServices::readsKeyboard() { return hasX11(); }

void QtServices::runAfter(int delayMs, std::function<void()> action) {
    QTimer::singleShot(delayMs, QCoreApplication::instance(), std::move(action));
}

bool QtServices::acquireSingleInstance() { return platform::acquireSingleInstance(); }

void QtServices::activateRunningInstance() { platform::activateRunningInstance(); }

bool QtServices::handOverToRunningInstance(const std::string& file) {
    return platform::handOverToRunningInstance(file);
}

namespace {

// Takes the files handed over by later starts and passes each on as it
// arrives; the controller holds one back while the window waits for the user.
class HandOverReceiver : public QObject {
public:
    HandOverReceiver(int fd, std::function<void(const std::string&)> onFile)
        : QObject(QCoreApplication::instance()), onFile_(std::move(onFile)), notifier_(fd, QSocketNotifier::Read, this) {
        QObject::connect(&notifier_, &QSocketNotifier::activated, this, [this, fd] {
            std::string file;
            if (receiveHandOver(fd, getuid(), 1000, file)) onFile_(file);
        });
    }

private:
    std::function<void(const std::string&)> onFile_;
    QSocketNotifier notifier_;
};

}  // namespace

void QtServices::listenForHandOver(std::function<void(const std::string& file)> onFile) {
    const int fd = platform::listenForHandOver();
    if (fd < 0) return;  // later starts raise this window through the X server instead
    // Lives, with the descriptor, as long as the application.
    new HandOverReceiver(fd, std::move(onFile));
}

}  // namespace tarv::platform

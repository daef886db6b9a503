#include "platform/QtServices.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>

#include "base/Paths.h"
#include "config/ProfileFile.h"
#include "config/Settings.h"
#include "platform/Platform.h"
#include "platform/QtMenu.h"
#include "platform/WineHandOff.h"

namespace tarv::platform {

namespace {

QString pathText(const std::string& bytes) { return QFile::decodeName(QByteArray::fromStdString(bytes)); }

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

std::optional<std::string> QtQuestions::openFile(const std::vector<texts::FileFilter>& filters,
                                                 const std::string& initialFolder, const std::string& initialFile) {
    QFileDialog dialog(owner_);
    dialog.setWindowTitle(QString());
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Only the filter's name shows, as in the Windows dialog.
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    QStringList qtFilters;
    for (const texts::FileFilter& f : filters) {
        QString patterns = QString::fromStdString(f.patterns);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        qtFilters << QString::fromStdString(f.name) + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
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
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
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

bool QtServices::handOffToHost() {
    if (platform::handOffToHost()) return true;
    // No host window on X11: perhaps the host editor runs under Wine.
    const std::string settings = settingsPathFor(programPath());
    const WineHandOffSetting setting =
        parseWineHandOff(readProfileString(settings, "Config", "WineHandOff", "auto", 4095));
    const std::string helper = programFolder() + "tarvhandoff.exe";
    const bool winePresent = setting.mode == WineHandOffSetting::Mode::Auto && wineWindowPresent();
    const std::optional<std::vector<std::string>> command = wineHandOffCommand(
        setting, helper, fileOpens(helper), findOnPath("wine", std::getenv("PATH")), winePresent);
    if (!command) return false;
    // An argument vector, no shell; the helper ends by itself in a moment.
    QStringList arguments;
    for (std::size_t i = 1; i < command->size(); ++i) arguments << QFile::decodeName(QByteArray::fromStdString((*command)[i]));
    return QProcess::startDetached(QFile::decodeName(QByteArray::fromStdString(command->front())), arguments);
}

bool QtServices::isKeyDown(int vk) { return platform::isKeyDown(vk); }

bool QtServices::readsKeyboard() { return hasX11(); }

void QtServices::runAfter(int delayMs, std::function<void()> action) {
    QTimer::singleShot(delayMs, QCoreApplication::instance(), std::move(action));
}

bool QtServices::acquireSingleInstance() { return platform::acquireSingleInstance(); }

void QtServices::activateRunningInstance() { platform::activateRunningInstance(); }

}  // namespace tarv::platform

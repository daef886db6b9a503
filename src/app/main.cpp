// The viewer's entry point: the command line, the interface's language, the
// Qt application, the controller and its Qt view.
#include <QApplication>
#include <cstdio>

#include "app/Controller.h"
#include "app/MainDialog.h"
#include "app/Startup.h"
#include "base/Paths.h"
#include "config/ProfileFile.h"
#include "platform/QtServices.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);  // takes its own options out of argv
    QApplication::setApplicationName(QStringLiteral("TarvLibView"));
    QGuiApplication::setDesktopFileName(QStringLiteral("tarvlibview"));

    const tarv::CommandLine line = tarv::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (line.help) {
        std::fputs(tarv::kViewerUsage, stdout);
        return 0;
    }
    if (!line.error.empty()) {
        std::fprintf(stderr, "TarvLibView: %s\n%s", line.error.c_str(), tarv::kViewerUsage);
        return 2;
    }
    const std::string settings = tarv::ownSettingsPath();
    tarv::setUiLanguage(tarv::chooseLanguage(
        line.language, tarv::readProfileString(settings, "Config", "Language", "", 15), tarv::messagesLocale()));

    tarv::platform::QtServices services;
    tarv::platform::QtQuestions questions;
    tarv::Controller controller(services, questions, tarv::dataFolder(), settings);
    if (!line.file.empty()) controller.setStartFile(tarv::absolutePath(line.file));
    if (!controller.startUp()) return controller.startUpExitStatus();

    tarv::MainDialog dialog(controller);
    questions.setOwner(&dialog);
    controller.attachView(dialog);  // places, fills and shows the window
    return app.exec();
}

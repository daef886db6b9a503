// The viewer's entry point: the Qt application, the controller and its
// Qt view.
#include <QApplication>

#include "app/Controller.h"
#include "app/MainDialog.h"
#include "app/Startup.h"
#include "base/Paths.h"
#include "platform/QtServices.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TarvLibView"));

    tarv::platform::QtServices services;
    tarv::platform::QtQuestions questions;
    tarv::Controller controller(services, questions, tarv::programFolder(), tarv::ownSettingsPath());
    if (!controller.startUp()) return 0;

    tarv::MainDialog dialog(controller);
    questions.setOwner(&dialog);
    controller.attachView(dialog);
    dialog.show();
    return app.exec();
}

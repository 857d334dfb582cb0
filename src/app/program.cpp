#include "app/engineflags.h"
#include "app/programflow.h"
#include "app/session.h"
#include "app/singleinstance.h"
#include "shell/mainwindow.h"

#include <QApplication>

namespace quelbrin {

int runProgram(char* programName) {
    appendOwnEngineFlags();
    // Qt's own arguments are not read either: the program takes no command line.
    int argc = 1;
    char* argv[] = {programName, nullptr};
    QApplication application(argc, argv);
    // Desktops match the window to the installed menu entry, and so to its icon, by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.quelbrin.Quelbrin"));

    // One program per user: a second start brings the first window forward and ends.
    SingleInstance instance(SingleInstance::defaultFolder());
    switch (instance.claim()) {
    case SingleInstance::Claim::first:
        break;
    case SingleInstance::Claim::forwarded:
        return 0;
    case SingleInstance::Claim::unanswered:
        qWarning("Quelbrin is already running for this user but does not answer");
        return 1;
    }

    Session session(makeProgramFlow);
    QObject::connect(&instance, &SingleInstance::activationRequested, &session,
                     [&session] { bringToFront(session.mainWindow()); });
    return QApplication::exec();
}

} // namespace quelbrin

#include "app/engineflags.h"
#include "app/programflow.h"
#include "app/session.h"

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
    Session session(makeProgramFlow);
    return QApplication::exec();
}

} // namespace quelbrin

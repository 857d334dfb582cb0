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
    Session session(makeProgramFlow);
    return QApplication::exec();
}

} // namespace quelbrin

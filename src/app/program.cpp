#include "app/commandline.h"
#include "app/engineflags.h"
#include "app/programflow.h"
#include "app/session.h"

#include <QApplication>
#include <cstdio>

namespace quelbrin {

int runProgram(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Before the application object: --help and --version need no display.
    const CommandLine line = readCommandLine(arguments);
    if (line.action != CommandLine::Action::Start) {
        std::FILE* out = line.action == CommandLine::Action::Refuse ? stderr : stdout;
        std::fputs(line.text.toLocal8Bit().constData(), out);
        return line.exitStatus();
    }

    appendOwnEngineFlags();
    // Qt's own options (-platform, -style, engine flags) are not taken from the command line:
    // Qt sees the program's name alone.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication application(qtArgc, qtArgv);
    // Desktops match the window to the installed menu entry, and so to its icon, by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.quelbrin.Quelbrin"));
    Session session(makeProgramFlow, line.options);
    return QApplication::exec();
}

} // namespace quelbrin

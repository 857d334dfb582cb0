// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/commandline.h"
#include "app/desktopwatch.h"
#include "app/engineflags.h"
#include "app/heaptrimmer.h"
#include "app/programflow.h"
#include "app/session.h"
#include "app/singleinstance.h"
#include "shell/mainwindow.h"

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

    // Before the engine's threads: they allocate from then on.
    HeapTrimmer::setUpAllocator();
    appendOwnEngineFlags();
    // Qt's own options (-platform, -style, engine flags) are not taken from the command line:
    // Qt sees the program's name alone.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication application(qtArgc, qtArgv);
    // Desktops match the window to the installed menu entry, and so to its icon, by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.quelbrin.Quelbrin"));
    // The data folder is named after the program, whatever name it was started under.
    QCoreApplication::setApplicationName(QStringLiteral("quelbrin"));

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

    // Connected before the window exists: a later start answered while it comes up is kept
    // and raises it once it is there (from the tray too: it may be hidden there).
    Session* shown = nullptr;
    bool wanted = false;
    QObject::connect(&instance, &SingleInstance::activationRequested, &instance, [&shown, &wanted] {
        if (shown != nullptr)
            shown->desktopWatch().showWindow();
        else
            wanted = true;
    });
    Session session(makeProgramFlow, line.options);
    shown = &session;
    if (wanted)
        session.desktopWatch().showWindow();
    const int status = QApplication::exec();
    shown = nullptr;
    return status;
}

} // namespace quelbrin

// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/commandline.h"

#include "quelbrin/buildconfig.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFileInfo>

namespace quelbrin {

namespace {

const QString packageName = QStringLiteral("quelbrin");

CommandLine refuse(const QString& program, const QString& why) {
    CommandLine line;
    line.action = CommandLine::Action::Refuse;
    line.text = program + QStringLiteral(": ") + why + QStringLiteral(" Try '") + program +
                QStringLiteral(" --help'.\n");
    return line;
}

} // namespace

CommandLine readCommandLine(const QStringList& arguments) {
    const QString given = arguments.isEmpty() ? QString() : QFileInfo(arguments.first()).fileName();
    const QString program = given.isEmpty() ? packageName : given;

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Collects the sold orders that still wait for you to rate the buyer,\n"
                       "shows the days left to rate each and opens each order's rating page."));
    // Our own help and version options: Qt's would also offer --help-all, for Qt options this
    // program does not take.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    const QCommandLineOption minimized(
        QStringLiteral("minimized"),
        QStringLiteral("Start hidden in the tray; shown where the desktop has no tray."));
    parser.addOptions({help, version, minimized});

    // parse(), not process(): process() needs an application object and ends the program itself.
    // A program started with no arguments at all (argc 0) is started plainly.
    if (!parser.parse(arguments.isEmpty() ? QStringList{program} : arguments))
        return refuse(program, parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return refuse(program,
                      QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first()));

    CommandLine line;
    if (parser.isSet(help)) {
        line.action = CommandLine::Action::ShowHelp;
        // Without an application object Qt cannot know the program's name.
        line.text = parser.helpText().replace(QStringLiteral("<executable_name>"), program);
    } else if (parser.isSet(version)) {
        line.action = CommandLine::Action::ShowVersion;
        line.text = packageName + QLatin1Char(' ') +
                    QString::fromUtf8(build::version.data(), static_cast<qsizetype>(build::version.size())) +
                    QLatin1Char('\n');
    }
    line.options.minimized = parser.isSet(minimized);
    return line;
}

} // namespace quelbrin

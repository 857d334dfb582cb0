// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/commandline.h"

#include "quelbrin/buildconfig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quelbrin {
namespace {

using Action = CommandLine::Action;

struct LineCase {
    const char* name;
    std::vector<const char*> arguments; // after the program's name
    Action action;
    bool minimized;
    const char* textHas; // "" for a start, which prints nothing
};

CommandLine read(const char* program, const std::vector<const char*>& rest) {
    QStringList arguments{QString::fromUtf8(program)};
    for (const char* argument : rest)
        arguments << QString::fromUtf8(argument);
    return readCommandLine(arguments);
}

class ReadCommandLine : public testing::TestWithParam<LineCase> {};

TEST_P(ReadCommandLine, ActsAsAsked) {
    const LineCase& c = GetParam();
    const CommandLine line = read("/usr/bin/quelbrin", c.arguments);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.options.minimized, c.minimized);
    EXPECT_EQ(line.exitStatus(), c.action == Action::Refuse ? 2 : 0);
    if (*c.textHas == '\0')
        EXPECT_TRUE(line.text.isEmpty()) << line.text.toStdString();
    else
        EXPECT_TRUE(line.text.contains(QString::fromUtf8(c.textHas))) << line.text.toStdString();
    if (c.action == Action::Refuse) {
        // One line, and it says what to do next.
        EXPECT_EQ(line.text.count(QLatin1Char('\n')), 1) << line.text.toStdString();
        EXPECT_TRUE(line.text.endsWith(QStringLiteral(" Try 'quelbrin --help'.\n")))
            << line.text.toStdString();
        EXPECT_TRUE(line.text.startsWith(QStringLiteral("quelbrin: "))) << line.text.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadCommandLine,
    testing::Values(
        LineCase{"Nothing", {}, Action::Start, false, ""},
        LineCase{"Minimized", {"--minimized"}, Action::Start, true, ""},
        LineCase{"MinimizedTwice", {"--minimized", "--minimized"}, Action::Start, true, ""},
        LineCase{"Help", {"--help"}, Action::ShowHelp, false, "Usage: quelbrin [options]"},
        LineCase{"ShortHelp", {"-h"}, Action::ShowHelp, false, "--minimized"},
        LineCase{"HelpBeforeVersion", {"--version", "--help"}, Action::ShowHelp, false, "--version"},
        LineCase{"Version", {"--version"}, Action::ShowVersion, false, "quelbrin "},
        LineCase{"ShortVersion", {"-v"}, Action::ShowVersion, false, "quelbrin "},
        LineCase{
            "VersionWithMinimized", {"--minimized", "--version"}, Action::ShowVersion, true, "quelbrin "},
        LineCase{"UnknownLongOption", {"--bogus"}, Action::Refuse, false, "Unknown option 'bogus'."},
        LineCase{"UnknownShortOption", {"-x"}, Action::Refuse, false, "Unknown option 'x'."},
        LineCase{"UnknownOptionWinsOverHelp", {"--help", "--bogus"}, Action::Refuse, false, "'bogus'"},
        LineCase{"UnknownOptionWinsOverVersion", {"--bogus", "--version"}, Action::Refuse, false, "'bogus'"},
        LineCase{"EngineFlagIsNotAnOption", {"--no-sandbox"}, Action::Refuse, false, "'no-sandbox'"},
        LineCase{"QtStyleOptionIsNotAnOption", {"-style", "fusion"}, Action::Refuse, false, "Unknown option"},
        LineCase{"ValueOnAFlag", {"--minimized=yes"}, Action::Refuse, false, "--minimized"},
        LineCase{"Argument", {"orders.txt"}, Action::Refuse, false, "Unexpected argument 'orders.txt'."},
        LineCase{
            "ArgumentAfterDashes", {"--", "--help"}, Action::Refuse, false, "Unexpected argument '--help'."},
        LineCase{"ArgumentAfterOption", {"--minimized", "now"}, Action::Refuse, false, "'now'"}),
    [](const testing::TestParamInfo<LineCase>& param) { return std::string(param.param.name); });

TEST(ReadCommandLine, VersionIsTheBuildsOwnOnALineOfItsOwn) {
    const CommandLine line = read("quelbrin", {"--version"});
    EXPECT_EQ(line.text.toStdString(), "quelbrin " + std::string(build::version) + "\n");
    EXPECT_FALSE(build::version.empty());
}

TEST(ReadCommandLine, HelpNamesEveryOptionAndNoQtOnes) {
    const QString help = read("quelbrin", {"--help"}).text;
    EXPECT_TRUE(help.startsWith(QStringLiteral("Usage: quelbrin [options]\n"))) << help.toStdString();
    for (const char* option : {"-h, --help", "-v, --version", "--minimized"})
        EXPECT_TRUE(help.contains(QString::fromUtf8(option))) << option;
    // Qt's --help-all offers Qt options this program never takes.
    EXPECT_FALSE(help.contains(QStringLiteral("--help-all")));
    EXPECT_FALSE(help.contains(QStringLiteral("<executable_name>")));
}

TEST(ReadCommandLine, MessagesNameTheProgramAsItWasCalled) {
    struct NameCase {
        const char* argv0;
        const char* name;
    };
    for (const NameCase& c : {NameCase{"/usr/bin/quelbrin", "quelbrin"}, NameCase{"./build/ci/src/qb", "qb"},
                              NameCase{"", "quelbrin"}}) {
        EXPECT_TRUE(read(c.argv0, {"--help"})
                        .text.startsWith(QStringLiteral("Usage: %1 [").arg(QString::fromUtf8(c.name))))
            << c.argv0;
        EXPECT_TRUE(
            read(c.argv0, {"--bogus"}).text.startsWith(QString::fromUtf8(c.name) + QStringLiteral(": ")))
            << c.argv0;
    }
    EXPECT_EQ(readCommandLine({}).action, Action::Start);
}

} // namespace
} // namespace quelbrin

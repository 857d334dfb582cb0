// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command line, read before any window or browser engine exists: --help and --version must
// answer without a display, and a mistyped option must not start the program.
#include "app/startoptions.h"

#include <QString>
#include <QStringList>

namespace quelbrin {

struct CommandLine {
    enum class Action { Start, ShowHelp, ShowVersion, Refuse };
    Action action = Action::Start;
    StartOptions options;
    // Help or version for standard output, or the one-line refusal for standard error.
    QString text;

    // Status of a program that ends here: 0 after help or version, 2 after a refusal.
    int exitStatus() const { return action == Action::Refuse ? 2 : 0; }
};

// arguments: argv as it came, the program's own name first.
CommandLine readCommandLine(const QStringList& arguments);

} // namespace quelbrin

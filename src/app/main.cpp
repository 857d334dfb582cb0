// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/session.h"

int main(int argc, char* argv[]) {
    return quelbrin::runProgram(argc, argv);
}

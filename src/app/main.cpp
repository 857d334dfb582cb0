#include "app/session.h"

int main(int argc, char* argv[]) {
    return quelbrin::runProgram(argc, argv);
}

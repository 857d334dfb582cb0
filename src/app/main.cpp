#include "app/session.h"

int main(int, char* argv[]) {
    return quelbrin::runProgram(argv[0]);
}

// The program's entry.

#include "Main/Program.h"

int main(int argc, char** argv) {
    return runProgram(argc, argv);
}

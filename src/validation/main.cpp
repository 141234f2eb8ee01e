// validation: checks deposited structure files and writes the letter to the
// depositor and the other reports.
#include "validation/Program.h"

int main(int argc, char** argv) {
    return RunValidationProgram(argc, argv);
}

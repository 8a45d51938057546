// Entry of the runner executables; the application linked with it decides what runs.
#include "host/runner/runner.h"

int main(int argc, char** argv) {
    return runner::runMain(argc, argv);
}

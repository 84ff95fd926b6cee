// The program's entry: reads the driver's options and runs it.

#include <cstdio>

#include "App/Driver.h"

#include "Qo/System.h"

int main(int argc, char** argv) {
    Qo::initializeSystem(argc, argv);
    DriverOptions options;
    Qo::String error;
    int status = 2;
    if (parseDriverOptions(argc, argv, options, error)) {
        status = runDriver(options);
    } else {
        error += '\0';
        std::fprintf(stderr, "%s\n", error.getText());
    }
    Qo::shutdownSystem();
    return status;
}

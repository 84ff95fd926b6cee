// The program's entry: reads the driver's options and runs it.

#include <cstdio>

#include "App/Driver.h"

#include "Qo/Time.h"

int main(int argc, char** argv) {
    Qo::BigTime::initializeUptimeCounter();
    DriverOptions options;
    Qo::String error;
    if (!parseDriverOptions(argc, argv, options, error)) {
        error += '\0';
        std::fprintf(stderr, "%s\n", error.getText());
        return 2;
    }
    return runDriver(options);
}

// grbl-emulator [--baud N] [--line-delay-us N]
// Prints the pseudo-terminal path to open on one line, then plays the
// controller until SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <string>

#include "config/number_format.h"
#include "grbl_emulator.h"

int main(int argc, char** argv) {
    vornik::test::GrblEmulatorOptions options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const auto value = vornik::ParseInteger(argv[i + 1]);
        if (!value || *value < 0) {
            std::fprintf(stderr, "grbl-emulator: bad value for %s\n", name.c_str());
            return 2;
        }
        if (name == "--baud") {
            options.baud = static_cast<int>(*value);
        } else if (name == "--line-delay-us") {
            options.lineDelay = std::chrono::microseconds(*value);
        } else {
            std::fprintf(stderr, "grbl-emulator: unknown option %s\n", name.c_str());
            return 2;
        }
    }
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // before the emulator's thread starts
    vornik::test::GrblEmulator emulator(options);
    std::printf("%s\n", emulator.PortPath().c_str());
    std::fflush(stdout);
    int signal = 0;
    sigwait(&signals, &signal);
    return 0;
}

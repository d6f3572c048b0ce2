// grbl-emulator [--baud N] [--line-delay-us N] [--input-buffer N]
// Prints the pseudo-terminal path to open on one line, then plays the
// controller until SIGINT or SIGTERM.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>

#include "config/number_format.h"
#include "grbl_emulator.h"

int main(int argc, char** argv) {
    vornik::test::GrblEmulatorOptions options;
    // Options come in name-value pairs; a trailing name with no value is ignored because the loop
    // needs i + 1 < argc.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const auto value = vornik::ParseInteger(argv[i + 1]);
        // A non-numeric or negative value ends the program with status 2, as does an unknown name.
        if (!value || *value < 0) {
            std::fprintf(stderr, "grbl-emulator: bad value for %s\n", name.c_str());
            return 2;
        }
        if (name == "--baud") {
            options.baud = static_cast<int>(*value);
        } else if (name == "--input-buffer") {
            options.inputBuffer = static_cast<int>(*value);
        } else if (name == "--line-delay-us") {
            options.lineDelay = std::chrono::microseconds(*value);
        } else {
            std::fprintf(stderr, "grbl-emulator: unknown option %s\n", name.c_str());
            return 2;
        }
    }
    // Threads created after this inherit the blocked mask, so SIGINT and SIGTERM stay pending
    // until sigwait takes them here instead of landing on the emulator's threads.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // before the emulator's thread starts
    vornik::test::GrblEmulator emulator(options);
    // The port path is flushed at once so a parent reading stdout can open the port straight away.
    std::printf("%s\n", emulator.PortPath().c_str());
    std::fflush(stdout);
    int signal = 0;
    sigwait(&signals, &signal);
    // Disconnect joins the emulator's threads, so the counters read below no longer change.
    emulator.Disconnect();
    std::fprintf(stderr, "input buffer: %d bytes lost, at most %d bytes held\n", emulator.LostBytes(),
                 emulator.PeakBufferBytes());
    // How fast the sender reacted to each answer, for the benchmark.
    auto turnarounds = emulator.Turnarounds();
    if (!turnarounds.empty()) {
        std::sort(turnarounds.begin(), turnarounds.end());
        // us(q) takes the sorted sample at index floor(q * (n - 1)): with 11 samples, q = 0.5
        // gives index 5, the middle one.
        const auto us = [&](double q) {
            return std::chrono::duration<double, std::micro>(
                       turnarounds[static_cast<std::size_t>(q * (turnarounds.size() - 1))])
                .count();
        };
        std::chrono::nanoseconds total{0};
        for (const auto t : turnarounds) total += t;
        const double mean = std::chrono::duration<double, std::micro>(total).count() / turnarounds.size();
        std::fprintf(stderr,
                     "sender turnaround after an answer: mean %s us, median %s us, 90%% %s us, 99%% %s us "
                     "(%zu lines)\n",
                     vornik::FormatFixed(mean, 0).c_str(), vornik::FormatFixed(us(0.5), 0).c_str(),
                     vornik::FormatFixed(us(0.9), 0).c_str(), vornik::FormatFixed(us(0.99), 0).c_str(),
                     turnarounds.size());
    }
    return 0;
}

/*
 * Program entry: sets up the heap, then runs the command line on the standard streams.
 */
#include "cli/cli.h"
#include "config/heap_tuning.h"

#include <iostream>

int main(int argc, char** argv) {
    vornik::UseHugePageHeap(argv);
    std::vector<std::string> args(argv, argv + argc);
    return vornik::cli::RunCli(args, std::cout, std::cerr);
}

#pragma once
// The laser setting of the commands that make laser operations: options
// --laser-lib FILE and --laser N|NAME; their --order option and summary.
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "cli/cli.h"
#include "config/app_config.h"
#include "machining/tool_library.h"

namespace vornik::cli {

// The configured laser library's first setting by default (the tools
// folder's LaserLib), the setting's own defaults when there is no library;
// --laser picks a setting by name or by number from 1. A library or setting
// that was asked for and is missing is a user error.
std::unique_ptr<TDatiLaser> ChooseLaser(const Args& args, const TAppConfig& config);

// --order as-drawn|inner-first|shortest as the operation's CutOrder (1, 2,
// 3); without it 0, the method's own order, so scripts keep their output.
std::uint8_t CutOrderOption(const Args& args);

// What cut and pocket print after the run: the one-line summary (and the
// cut order with its travel when --order was given), or with --json an
// object of the same figures.
struct TOperationSummary {
    std::string Title;  // "Laser cut", "Laser pocket (rings)"
    int Chains = 0, Closed = 0;
    std::size_t Paths = 0, Vertices = 0;
    std::uint8_t CutOrder = 0;
    double Travel = 0;
    std::string Output;
};
void PrintOperationSummary(const Args& args, const TOperationSummary& s, std::ostream& out);

}  // namespace vornik::cli

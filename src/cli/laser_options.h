#pragma once
// The laser setting of the commands that make laser operations: options
// --laser-lib FILE and --laser N|NAME.
#include "cli/cli.h"
#include "config/app_config.h"
#include "machining/tool_library.h"

#include <memory>

namespace vornik::cli {

// The configured laser library's first setting by default (the tools
// folder's LaserLib), the setting's own defaults when there is no library;
// --laser picks a setting by name or by number from 1. A library or setting
// that was asked for and is missing is a user error.
std::unique_ptr<TDatiLaser> ChooseLaser(const Args& args, const TAppConfig& config);

}  // namespace vornik::cli

#pragma once
// The subcommands of vornik-cli; each lives in its own cmd_*.cpp file and is
// listed once in commands.cpp.
#include "cli/cli.h"

namespace vornik::cli {

int RunSettings(const std::vector<std::string>& args, CliEnv& env);
int RunStream(const std::vector<std::string>& args, CliEnv& env);
int RunGrbl(const std::vector<std::string>& args, CliEnv& env);
int RunSimulate(const std::vector<std::string>& args, CliEnv& env);
int RunInfo(const std::vector<std::string>& args, CliEnv& env);
int RunConvert(const std::vector<std::string>& args, CliEnv& env);
int RunPosts(const std::vector<std::string>& args, CliEnv& env);
int RunPost(const std::vector<std::string>& args, CliEnv& env);
int RunPostTest(const std::vector<std::string>& args, CliEnv& env);
int RunCut(const std::vector<std::string>& args, CliEnv& env);
int RunTp2Geo(const std::vector<std::string>& args, CliEnv& env);
int RunEngrave(const std::vector<std::string>& args, CliEnv& env);
int RunPocket(const std::vector<std::string>& args, CliEnv& env);
int RunLayers(const std::vector<std::string>& args, CliEnv& env);
int RunOffset(const std::vector<std::string>& args, CliEnv& env);
int RunText(const std::vector<std::string>& args, CliEnv& env);
int RunLabel(const std::vector<std::string>& args, CliEnv& env);
int RunTrace(const std::vector<std::string>& args, CliEnv& env);
int RunTransform(const std::vector<std::string>& args, CliEnv& env);
int RunClean(const std::vector<std::string>& args, CliEnv& env);

// The one-line description of an option of a command for its --help, or ""
// when it has none.
std::string OptionText(const std::string& command, const std::string& option);

}  // namespace vornik::cli

#include "cli/commands.h"

#include "config/app_config.h"
#include "config/paths.h"

namespace vornik::cli {

int RunSettings(const std::vector<std::string>& argv, CliEnv& env) {
    Args args(argv, {}, {});
    args.ExpectPositional(0, 0);
    PrepareDataFolder(env.dataFolder, env.programFolder);
    TAppConfig config(env.dataFolder);
    config.Load();
    for (const auto& line : config.EffectiveSettings()) env.out << line << "\n";
    return 0;
}

}  // namespace vornik::cli

#include "cli/commands.h"

namespace vornik::cli {

const std::vector<Subcommand>& Subcommands() {
    static const std::vector<Subcommand> commands = {
        {"settings", "Print the effective configuration, one Section.Key=value line per key of vornik.ini.", "",
         RunSettings},
    };
    return commands;
}

}  // namespace vornik::cli

#include "cli/laser_options.h"

#include "toolpath/new_operation.h"

namespace vornik::cli {

// The laser setting chosen by --laser-lib and --laser: the configured
// library's first setting by default, the setting's defaults without one.
std::unique_ptr<TDatiLaser> ChooseLaser(const Args& args, const TAppConfig& config) {
    std::filesystem::path lib = args.Value("--laser-lib").value_or(ConfiguredLaserLibrary(config).string());
    auto laser = std::make_unique<TDatiLaser>();
    if (!std::filesystem::exists(lib)) {
        if (args.Value("--laser-lib") || args.Value("--laser"))
            throw UserError(lib.string() + ": no such laser library");
        return laser;  // the setting's defaults
    }
    TLibreriaUtBase library(TToolKind::Laser);
    try {
        library.LoadFromFile(lib);
    } catch (const std::exception&) {
        throw UserError(lib.string() + ": the laser library cannot be read");
    }
    if (auto which = args.Value("--laser"); which && !library.Records.empty()) {
        const TDatiUtBase* chosen = library.Find(*which);
        if (!chosen) throw UserError("--laser: no setting \"" + *which + "\" in " + lib.string());
        *laser = static_cast<const TDatiLaser&>(*chosen);
        return laser;
    }
    return FirstLaserSetting(library);
}

}  // namespace vornik::cli

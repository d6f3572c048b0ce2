/*
 * Turns the laser options into values for the commands that make laser operations. It reads the
 * laser setting from a library file, turns --order into the operation's cut-order code, and prints
 * the run's summary as a text line or a JSON object.
 */
#include "cli/laser_options.h"

#include <cmath>

#include "cli/json.h"
#include "config/number_format.h"
#include "toolpath/cut_order.h"
#include "toolpath/new_operation.h"

namespace vornik::cli {

// The laser setting chosen by --laser-lib and --laser: the configured
// library's first setting by default, the setting's defaults without one.
std::unique_ptr<TDatiLaser> ChooseLaser(const Args& args, const TAppConfig& config) {
    // --laser-lib replaces the configured library path; the existence check below applies to
    // either one.
    std::filesystem::path lib = args.Value("--laser-lib").value_or(ConfiguredLaserLibrary(config).string());
    auto laser = std::make_unique<TDatiLaser>();
    if (!std::filesystem::exists(lib)) {
        // A missing library is an error only when an option asked for it. Otherwise the
        // default-built TDatiLaser is returned.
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
    // --laser is used only when the library has records. Otherwise, as without --laser, the
    // library's first setting is taken.
    if (auto which = args.Value("--laser"); which && !library.Records.empty()) {
        const TDatiUtBase* chosen = library.Find(*which);
        if (!chosen) throw UserError("--laser: no setting \"" + *which + "\" in " + lib.string());
        *laser = static_cast<const TDatiLaser&>(*chosen);
        return laser;
    }
    return FirstLaserSetting(library);
}

std::uint8_t CutOrderOption(const Args& args) {
    const auto v = args.Value("--order");
    // Without --order the code is ECutOrder::Method, the method's own order.
    if (!v) return static_cast<std::uint8_t>(ECutOrder::Method);
    // The text is matched against CutOrderName of each orderable value. Method is not in this
    // list, so no name selects it.
    for (auto order : {ECutOrder::AsDrawn, ECutOrder::InnerFirst, ECutOrder::Shortest})
        if (*v == CutOrderName(static_cast<std::uint8_t>(order))) return static_cast<std::uint8_t>(order);
    throw UsageError("option --order: expected as-drawn, inner-first or shortest");
}

void PrintOperationSummary(const Args& args, const TOperationSummary& s, std::ostream& out) {
    // Micrometres are plenty for a travel length, and keep the figure stable.
    const double travel = std::round(s.Travel * 1000) / 1000;
    if (args.Has("--json")) {
        JsonWriter j;
        j.BeginObject()
            .Key("chains")
            .Value(s.Chains)
            .Key("closed_chains")
            .Value(s.Closed)
            .Key("paths")
            .Value(static_cast<long long>(s.Paths))
            .Key("vertices")
            .Value(static_cast<long long>(s.Vertices))
            .Key("order")
            .Value(CutOrderName(s.CutOrder))
            .Key("travel")
            .Value(travel)
            .Key("output")
            .Value(s.Output)
            .EndObject();
        out << j.Text() << "\n";
        return;
    }
    out << s.Title << ": " << s.Chains << " chains (" << s.Closed << " closed), " << s.Paths << " paths, "
        << s.Vertices << " vertices; saved " << s.Output << "\n";
    // The cut order and travel line appears only when --order was given.
    if (args.Value("--order"))
        out << "Cut order: " << CutOrderName(s.CutOrder) << ", travel " << FormatShortest(travel) << "\n";
}

}  // namespace vornik::cli

#include "cli/commands.h"
#include "cli/json.h"

#include "config/app_config.h"
#include "config/paths.h"
#include "cli/drawing_input.h"
#include "nc/operation_view.h"
#include "simulation/machine_profile.h"
#include "simulation/simulator.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <fstream>

namespace vornik::cli {

namespace {

// The command line shows no graphics: the display only counts.
struct NoDisplay final : ISimDisplay {
    void Polyline(TSimLineKind, const TSimStyle&, std::span<const TSpacePoint>) override {}
};

// Limits are single precision; shown as the shortest text of the float.
double Shown(float v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return ParseDouble(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf))).value_or(v);
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}

// --machine: a file (a saved profile or a saved "$$" listing) when one of
// that path exists, else the name of a profile in the data folder.
TMachineProfile MachineOption(const std::string& value, const std::filesystem::path& dataFolder) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(value, ec)) return LoadMachineProfile(value);
    std::filesystem::path file;
    try {
        file = MachineProfileFile(dataFolder, value);
    } catch (const std::invalid_argument& e) {
        throw UserError(std::string("--machine: ") + e.what());
    }
    if (!std::filesystem::is_regular_file(file, ec))
        throw UserError("--machine: no file and no machine \"" + value + "\" in " +
                        (dataFolder / "machines").string());
    return LoadMachineProfile(file);
}

std::string Percent(double share) {
    return Format3(std::round(share * 1000) / 10) + " %";
}

}  // namespace

int RunSimulate(const std::vector<std::string>& argv, CliEnv& env) {
    Args args(argv, {"--json"}, {"--op", "--post", "--machine"});
    args.ExpectPositional(1, 1);
    const std::filesystem::path input = args.Positional()[0];
    const bool drawingFile = Lower(input.extension().string()) == ".tvd";
    std::ifstream in;
    if (!drawingFile) {
        in.open(input, std::ios::binary);
        if (!in) throw UserError(input.string() + ": cannot open the file");
    }

    PrepareDataFolder(env.dataFolder, env.programFolder);
    TAppConfig config(env.dataFolder);
    config.Load();
    TLanguage language;
    language.Open(env.programFolder, "languages/" + config.Language);
    const std::string post = args.Value("--post").value_or(config.Pst);
    if (args.Value("--post") && !std::filesystem::exists(TPostProcessor::PostFile(env.dataFolder, post)))
        throw UserError("--post: no post \"" + post + "\" in " + (env.dataFolder / "pst").string());

    TScriveGCode writer(config.CoordFormat, config.SystemTol);
    writer.Load(env.dataFolder, post, config.Unit, config.SystemTol);
    TLeggeGCode reader;
    reader.Load(env.dataFolder, post, config.Unit, config.SystemTol);
    NoDisplay display;
    TSimulatore2D sim(config, &language, writer, reader, display);
    // --machine, or else the profile chosen for the post (vornik-cli posts --machine).
    std::optional<std::string> machineName = args.Value("--machine");
    std::optional<TMachineProfile> machine;
    if (machineName) {
        machine = MachineOption(*machineName, env.dataFolder);
    } else if (std::string chosen = PostMachine(env.dataFolder, post); !chosen.empty()) {
        try {
            machine = LoadPostMachine(env.dataFolder, post);
        } catch (const std::exception& e) {
            throw UserError("the machine of post " + post + ": " + e.what());
        }
        machineName = chosen;
    }
    if (machine) sim.SetMachine(&*machine);

    // The totals over what was simulated: one G-code program, or the
    // enabled operations of a drawing (or the one --op names).
    double rapidSeconds = 0, feedSeconds = 0;
    TPlannerTotals planned;
    long long rapidMoves = 0, feedMoves = 0, arcMoves = 0, lines = 0;
    TSimLimits l{99999, -99999, 99999, -99999, 99999, -99999};
    auto collect = [&] {
        rapidSeconds += sim.RapidSeconds();
        feedSeconds += sim.FeedSeconds();
        const TPlannerTotals t = sim.PlannedTotals();
        planned.Seconds += t.Seconds;
        planned.FeedLength += t.FeedLength;
        planned.SlowLength += t.SlowLength;
        planned.Blocks += t.Blocks;
        rapidMoves += sim.RapidMoves();
        feedMoves += sim.FeedMoves();
        arcMoves += sim.ArcMoves();
        const TSimLimits& m = sim.Limits();
        if (m.Empty()) return;
        l = {std::min(l.XMin, m.XMin), std::max(l.XMax, m.XMax), std::min(l.YMin, m.YMin),
             std::max(l.YMax, m.YMax), std::min(l.ZMin, m.ZMin), std::max(l.ZMax, m.ZMax)};
    };
    if (drawingFile) {
        RegisterStartupFonts(env.programFolder);
        TOpManager operations;
        TPZ_01Cmp2D drawing;
        drawing.Operations = &operations;
        LoadDrawingFile(input, drawing, config);
        const auto views = ProgramViews(operations);
        std::optional<long long> only;
        if (auto v = args.Value("--op")) {
            only = ParseInteger(*v);
            if (!only) throw UsageError("option --op: \"" + *v + "\" is not a whole number");
            if (*only < 1 || *only > static_cast<long long>(views.size()))
                throw UserError("--op: the drawing has " + std::to_string(views.size()) + " operations");
        }
        for (std::size_t i = 0; i < views.size(); ++i) {
            if (only ? static_cast<long long>(i + 1) != *only : views[i].Disabled) continue;
            sim.DrawToolpath(views[i]);
            collect();
            lines += static_cast<long long>(views[i].Paths.size());
        }
    } else {
        sim.BackplotStart();
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            sim.BackplotLine(line);
            ++lines;
        }
        if (in.bad()) throw UserError(input.string() + ": cannot read the file");
        sim.BackplotEnd();
        collect();
    }
    const long long total = std::llround(machineName ? planned.Seconds : rapidSeconds + feedSeconds);
    const std::string timeText = language.StringText("754") + FormatDuration(total);

    if (args.Has("--json")) {
        JsonWriter j;
        j.BeginObject();
        j.Key("file").Value(input.string());
        j.Key("post").Value(post);
        j.Key(drawingFile ? "paths" : "lines").Value(lines);
        j.Key("time_text").Value(timeText);
        j.Key("seconds").Value(total);
        j.Key("rapid_seconds").Value(rapidSeconds);
        j.Key("feed_seconds").Value(feedSeconds);
        if (machineName) {
            j.Key("machine").BeginObject();
            j.Key("name").Value(*machineName);
            j.Key("planned_seconds").Value(planned.Seconds);
            j.Key("plain_seconds").Value(rapidSeconds + feedSeconds);
            j.Key("blocks").Value(planned.Blocks);
            j.Key("slow_share").Value(planned.SlowShare());
            j.EndObject();
        }
        j.Key("moves").BeginObject();
        j.Key("rapid").Value(rapidMoves).Key("feed").Value(feedMoves).Key("arc").Value(arcMoves);
        j.EndObject();
        j.Key("limits");
        if (l.Empty()) {
            j.Null();
        } else {
            j.BeginObject();
            j.Key("x_min").Value(Shown(l.XMin)).Key("x_max").Value(Shown(l.XMax));
            j.Key("y_min").Value(Shown(l.YMin)).Key("y_max").Value(Shown(l.YMax));
            j.Key("z_min").Value(Shown(l.ZMin)).Key("z_max").Value(Shown(l.ZMax));
            j.EndObject();
        }
        j.EndObject();
        env.out << j.Text() << "\n";
        return 0;
    }
    env.out << timeText << "\n";
    if (machineName) {
        env.out << "Planned on " << *machineName << ": " << Format3(planned.Seconds) << " s in "
                << planned.Blocks << " planner blocks\n";
        env.out << "Plain: " << Format3(rapidSeconds + feedSeconds) << " s (rapid " << Format3(rapidSeconds)
                << ", feed " << Format3(feedSeconds) << ")\n";
        env.out << "Below 90 % of the feed: " << Percent(planned.SlowShare())
                << " of the feed moves' length\n";
    } else {
        env.out << "Seconds: " << total << " (rapid " << Format3(rapidSeconds) << ", feed " << Format3(feedSeconds)
                << ")\n";
    }
    env.out << "Moves: " << rapidMoves << " rapid, " << feedMoves << " feed, " << arcMoves << " arc\n";
    if (!l.Empty())
        env.out << "Limits: X " << config.FormatNumber(l.XMin) << " .. " << config.FormatNumber(l.XMax) << ", Y "
                << config.FormatNumber(l.YMin) << " .. " << config.FormatNumber(l.YMax) << ", Z "
                << config.FormatNumber(l.ZMin) << " .. " << config.FormatNumber(l.ZMax) << "\n";
    return 0;
}

}  // namespace vornik::cli

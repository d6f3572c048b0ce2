#include "cli/commands.h"
#include "cli/json.h"

#include "config/app_config.h"
#include "config/paths.h"
#include "simulation/simulator.h"

#include <charconv>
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

}  // namespace

int RunSimulate(const std::vector<std::string>& argv, CliEnv& env) {
    Args args(argv, {"--json"}, {"--op", "--post"});
    args.ExpectPositional(1, 1);
    const std::filesystem::path input = args.Positional()[0];
    if (Lower(input.extension().string()) == ".tvd")
        throw UserError(input.string() + ": simulating the operations of a drawing file is not available yet");
    std::ifstream in(input, std::ios::binary);
    if (!in) throw UserError(input.string() + ": cannot open the file");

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

    sim.BackplotStart();
    std::string line;
    long long lines = 0;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        sim.BackplotLine(line);
        ++lines;
    }
    if (in.bad()) throw UserError(input.string() + ": cannot read the file");
    sim.BackplotEnd();

    const TSimLimits& l = sim.Limits();
    if (args.Has("--json")) {
        JsonWriter j;
        j.BeginObject();
        j.Key("file").Value(input.string());
        j.Key("post").Value(post);
        j.Key("lines").Value(lines);
        j.Key("time_text").Value(sim.TimeText());
        j.Key("seconds").Value(sim.TotalSeconds());
        j.Key("rapid_seconds").Value(sim.RapidSeconds());
        j.Key("feed_seconds").Value(sim.FeedSeconds());
        j.Key("moves").BeginObject();
        j.Key("rapid").Value(sim.RapidMoves()).Key("feed").Value(sim.FeedMoves()).Key("arc").Value(sim.ArcMoves());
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
    env.out << sim.TimeText() << "\n";
    env.out << "Seconds: " << sim.TotalSeconds() << " (rapid " << Format3(sim.RapidSeconds()) << ", feed "
            << Format3(sim.FeedSeconds()) << ")\n";
    env.out << "Moves: " << sim.RapidMoves() << " rapid, " << sim.FeedMoves() << " feed, " << sim.ArcMoves()
            << " arc\n";
    if (!l.Empty())
        env.out << "Limits: X " << config.FormatNumber(l.XMin) << " .. " << config.FormatNumber(l.XMax) << ", Y "
                << config.FormatNumber(l.YMin) << " .. " << config.FormatNumber(l.YMax) << ", Z "
                << config.FormatNumber(l.ZMin) << " .. " << config.FormatNumber(l.ZMax) << "\n";
    return 0;
}

}  // namespace vornik::cli

#include "cli/commands.h"
#include "cli/json.h"

#include "config/app_config.h"
#include "config/paths.h"
#include "nc/gcode_writer.h"
#include "nc/post_processor.h"
#include "simulation/machine_profile.h"

#include <algorithm>
#include <filesystem>

namespace vornik::cli {

namespace {

// The token words of template lines with their descriptions, as the writer
// knows them.
int WriteTokens(bool json, CliEnv& env) {
    if (json) {
        JsonWriter j;
        j.BeginObject().Key("tokens").BeginArray();
        for (const TPostToken& t : TScriveGCode::TokenTable())
            j.BeginObject().Key("name").Value(t.Name).Key("help").Value(t.Help).EndObject();
        j.EndArray().EndObject();
        env.out << j.Text() << "\n";
        return 0;
    }
    for (const std::string& line : TScriveGCode::TokenHelp()) env.out << line << "\n";
    return 0;
}

}  // namespace

int RunPosts(const std::vector<std::string>& argv, CliEnv& env) {
    Args args(argv, {"--json", "--tokens", "--no-machine"}, {"--machine", "--post"});
    args.ExpectPositional(0, 0);
    if (args.Has("--tokens")) return WriteTokens(args.Has("--json"), env);
    PrepareDataFolder(env.dataFolder, env.programFolder);
    TAppConfig config(env.dataFolder);
    config.Load();
    const auto names = TPostProcessor::ListPosts(env.dataFolder);
    // --machine NAME / --no-machine: the machine profile whose planner times
    // the programs of a post (--post, else the current one).
    const std::optional<std::string> machine = args.Value("--machine");
    if (machine || args.Has("--no-machine")) {
        if (machine && args.Has("--no-machine")) throw UsageError("--machine and --no-machine exclude each other");
        const std::string post = args.Value("--post").value_or(config.Pst);
        if (std::find(names.begin(), names.end(), post) == names.end())
            throw UserError("--post: no post \"" + post + "\" in " + (env.dataFolder / "pst").string());
        if (machine) {
            std::error_code ec;
            std::filesystem::path file;
            try {
                file = MachineProfileFile(env.dataFolder, *machine);
            } catch (const std::invalid_argument& e) {
                throw UserError(std::string("--machine: ") + e.what());
            }
            if (!std::filesystem::is_regular_file(file, ec))
                throw UserError("--machine: no machine \"" + *machine + "\" in " +
                                (env.dataFolder / "machines").string());
        }
        try {
            SetPostMachine(env.dataFolder, post, machine.value_or(""));
        } catch (const std::exception& e) {
            throw UserError(e.what());
        }
        env.out << post << ": " << (machine ? "machine " + *machine : std::string("no machine")) << "\n";
        return 0;
    }
    if (args.Value("--post")) throw UsageError("--post goes with --machine or --no-machine");
    if (args.Has("--json")) {
        JsonWriter j;
        j.BeginObject().Key("current").Value(config.Pst).Key("posts").BeginArray();
        for (const auto& name : names) {
            TPostProcessor p;
            p.Load(env.dataFolder, name, config.Unit, config.SystemTol);
            j.BeginObject().Key("name").Value(name).Key("dialect").Value(p.DialectText);
            j.Key("extension").Value(p.FileExtension);
            if (std::string m = PostMachine(env.dataFolder, name); !m.empty()) j.Key("machine").Value(m);
            j.Key("comments").BeginArray();
            for (const auto& c : p.Comments) j.Value(c);
            j.EndArray().EndObject();
        }
        j.EndArray().EndObject();
        env.out << j.Text() << "\n";
        return 0;
    }
    for (const auto& name : names) {
        TPostProcessor p;
        p.Load(env.dataFolder, name, config.Unit, config.SystemTol);
        env.out << (name == config.Pst ? "* " : "  ") << name << "  (" << p.DialectText << ", ." << p.FileExtension
                << ")";
        if (!p.Comments.empty()) env.out << "  " << p.Comments.front();
        if (std::string m = PostMachine(env.dataFolder, name); !m.empty()) env.out << "  [machine " << m << "]";
        env.out << "\n";
    }
    return 0;
}

}  // namespace vornik::cli

#include "cli/commands.h"
#include "cli/json.h"

#include "config/app_config.h"
#include "config/paths.h"
#include "nc/gcode_writer.h"
#include "nc/post_processor.h"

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
    Args args(argv, {"--json", "--tokens"}, {});
    args.ExpectPositional(0, 0);
    if (args.Has("--tokens")) return WriteTokens(args.Has("--json"), env);
    PrepareDataFolder(env.dataFolder, env.programFolder);
    TAppConfig config(env.dataFolder);
    config.Load();
    const auto names = TPostProcessor::ListPosts(env.dataFolder);
    if (args.Has("--json")) {
        JsonWriter j;
        j.BeginObject().Key("current").Value(config.Pst).Key("posts").BeginArray();
        for (const auto& name : names) {
            TPostProcessor p;
            p.Load(env.dataFolder, name, config.Unit, config.SystemTol);
            j.BeginObject().Key("name").Value(name).Key("dialect").Value(p.DialectText);
            j.Key("extension").Value(p.FileExtension).Key("comments").BeginArray();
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
        env.out << "\n";
    }
    return 0;
}

}  // namespace vornik::cli

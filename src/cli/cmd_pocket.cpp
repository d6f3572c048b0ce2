#include "cli/chain_drawing.h"
#include "cli/commands.h"
#include "cli/drawing_input.h"
#include "cli/laser_options.h"
#include "config/app_config.h"
#include "config/number_format.h"
#include "config/paths.h"
#include "toolpath/laser_pocket.h"

namespace vornik::cli {

namespace {

double NumberOf(const std::string& option, const std::string& text) {
    auto v = ParseDouble(text);
    if (!v) throw UsageError("option " + option + ": \"" + text + "\" is not a number");
    return *v;
}

}  // namespace

int RunPocket(const std::vector<std::string>& argv, CliEnv& env) {
    Args args(argv, {"--spiral", "--keep-down"},
              {"-o", "--type", "--step-over", "--angle", "--finish", "--stock", "--laser-lib", "--laser"});
    args.ExpectPositional(1, 1);
    const auto output = args.Value("-o");
    if (!output) throw UsageError("missing -o OUT.tvd");
    if (DrawingKind(*output) != "drawing") throw UsageError(*output + ": pocket writes .tvd drawing files");
    const auto type = args.Value("--type");
    if (!type) throw UsageError("missing --type rings|hatch");
    if (*type != "rings" && *type != "hatch") throw UsageError("option --type: expected rings or hatch");
    const std::filesystem::path input = args.Positional()[0];

    auto op = std::make_unique<TOpManagerField>(kOpLaserPocket);
    TParametriOperazione& p = *op->Params;
    p.PocketType = *type == "rings" ? 1 : 0;
    p.CompSide = 1;
    p.StepOver = args.Number("--step-over").value_or(60);
    if (!(p.StepOver > 0)) throw UsageError("option --step-over: the step-over must be more than 0");
    p.HatchAngle = args.Number("--angle").value_or(0);
    p.SpiralOrZigZag = args.Has("--spiral");
    p.KeepDown = args.Has("--keep-down");
    p.StockXY = args.Number("--stock").value_or(0);
    if (auto v = args.Value("--finish")) {
        const auto comma = v->find(',');
        if (comma == std::string::npos) throw UsageError("option --finish: expected N,STEP");
        const auto n = ParseInteger(v->substr(0, comma));
        if (!n || *n < 0 || *n > 1000)
            throw UsageError("option --finish: N must be a whole number from 0 to 1000");
        p.FinishCount = static_cast<std::int32_t>(*n);
        p.FinishStep = NumberOf("--finish", v->substr(comma + 1));
    }
    p.Method = 1;
    p.DepthOrder = 1;
    p.ZSafe = 2;

    PrepareDataFolder(env.dataFolder, env.programFolder);
    TAppConfig config(env.dataFolder);
    config.Load();
    RegisterStartupFonts(env.programFolder);
    auto laser = ChooseLaser(args, config);
    p.CompOffset = laser->Diameter / 2;  // the spot's radius
    p.ToolData = std::move(laser);

    TOpManager operations;
    TPZ_01Cmp2D drawing;
    drawing.Operations = &operations;
    LoadDrawingFile(input, drawing, config);
    ChainDrawing(drawing, false, op->Chains);
    if (op->Chains.ClosedCount() == 0)
        throw UserError(input.string() + ": there is nothing to pocket (no closed chains)");

    NullProgress progress;
    const TToolpathReport report = TLaserPocket(*op, progress, config.SystemTol, config.ChainTol).Run();
    if (!report.Ok) throw UserError(input.string() + ": the pocket cannot be calculated");
    for (const auto& w : report.Warnings)
        if (w == "464")
            env.err << "vornik-cli pocket: warning: an open chain was left out, and the outlines after it\n";
    const int chains = op->Chains.Count(), closed = op->Chains.ClosedCount();
    const std::size_t curves = op->Toolpath.size(), vertices = TotalNcVertices(op->Toolpath);
    op->Computed = 1;
    operations.Add(std::move(op));
    try {
        drawing.SaveToFile(*output);
    } catch (const std::exception& e) {
        throw UserError(*output + ": " + e.what());
    }
    env.out << "Laser pocket (" << *type << "): " << chains << " chains (" << closed << " closed), " << curves
            << " paths, " << vertices << " vertices; saved " << *output << "\n";
    return 0;
}

}  // namespace vornik::cli

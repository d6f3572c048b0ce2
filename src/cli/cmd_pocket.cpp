#include "cli/commands.h"
#include "cli/drawing_input.h"
#include "cli/laser_options.h"
#include "config/app_config.h"
#include "config/number_format.h"
#include "config/paths.h"
#include "machining/chain_drawing.h"
#include "toolpath/laser_pocket.h"
#include "toolpath/new_operation.h"

namespace vornik::cli {

namespace {

double NumberOf(const std::string& option, const std::string& text) {
    auto v = ParseDouble(text);
    if (!v) throw UsageError("option " + option + ": \"" + text + "\" is not a number");
    return *v;
}

}  // namespace

int RunPocket(const std::vector<std::string>& argv, CliEnv& env) {
    Args args(argv, {"--spiral", "--keep-down", "--json"},
              WithPlacementOptions({"-o", "--type", "--step-over", "--angle", "--finish", "--stock",
                                    "--z-step", "--laser-lib", "--laser", "--order"}));
    args.ExpectPositional(1, 1);
    const auto output = args.Value("-o");
    if (!output) throw UsageError("missing -o OUT.tvd");
    if (DrawingKind(*output) != "drawing") throw UsageError(*output + ": pocket writes .tvd drawing files");
    const auto type = args.Value("--type");
    if (!type) throw UsageError("missing --type rings|hatch");
    if (*type != "rings" && *type != "hatch") throw UsageError("option --type: expected rings or hatch");
    const std::filesystem::path input = args.Positional()[0];
    const std::uint8_t cutOrder = CutOrderOption(args);

    // The options are checked before the configuration and the laser library are read.
    const double stepOver = args.Number("--step-over").value_or(60);
    if (!(stepOver > 0)) throw UsageError("option --step-over: the step-over must be more than 0");
    const double angle = args.Number("--angle").value_or(0);
    const double stock = args.Number("--stock").value_or(0);
    // The depth increment is kept with the operation for the post, as the sheet's field.
    const double zStep = args.Number("--z-step").value_or(0);
    std::int32_t finishCount = 0;
    double finishStep = 0;
    if (auto v = args.Value("--finish")) {
        const auto comma = v->find(',');
        if (comma == std::string::npos) throw UsageError("option --finish: expected N,STEP");
        const auto n = ParseInteger(v->substr(0, comma));
        if (!n || *n < 0 || *n > 1000)
            throw UsageError("option --finish: N must be a whole number from 0 to 1000");
        finishCount = static_cast<std::int32_t>(*n);
        finishStep = NumberOf("--finish", v->substr(comma + 1));
    }

    PrepareDataFolder(env.dataFolder, env.programFolder);
    TAppConfig config(env.dataFolder);
    config.Load();
    RegisterStartupFonts(env.programFolder);
    auto op = NewLaserOperation(kOpLaserPocket, *ChooseLaser(args, config));
    TParametriOperazione& p = *op->Params;
    p.CutOrder = cutOrder;
    p.PocketType = *type == "rings" ? 1 : 0;
    p.StepOver = stepOver;
    p.HatchAngle = angle;
    p.SpiralOrZigZag = args.Has("--spiral");
    p.KeepDown = args.Has("--keep-down");
    p.StockXY = stock;
    p.ZStep = zStep;
    p.FinishCount = finishCount;
    p.FinishStep = finishStep;

    TOpManager operations;
    TPZ_01Cmp2D drawing;
    drawing.Operations = &operations;
    LoadDrawingFile(input, drawing, config, PlacementFrom(args));
    TGestioneID ids;
    ChainDrawing(drawing, false, op->Chains, ids);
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
    PrintOperationSummary(args,
                          {"Laser pocket (" + *type + ")", chains, closed, curves, vertices, report.CutOrder,
                           report.Travel, *output},
                          env.out);
    return 0;
}

}  // namespace vornik::cli

#include <sstream>

#include "cli/commands.h"
#include "cli/drawing_input.h"
#include "cli/laser_options.h"
#include "config/app_config.h"
#include "config/number_format.h"
#include "config/paths.h"
#include "machining/chain_drawing.h"
#include "toolpath/laser_cut.h"
#include "toolpath/new_operation.h"
#include "toolpath/tabs.h"

namespace vornik::cli {

namespace {

std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, sep)) parts.push_back(part);
    return parts;
}

double Number(const std::string& option, const std::string& text) {
    auto v = ParseDouble(text);
    if (!v) throw UsageError("option " + option + ": \"" + text + "\" is not a number");
    return *v;
}

int Whole(const std::string& option, const std::string& text, int min, int max) {
    auto v = ParseInteger(text);
    if (!v || *v < min || *v > max)
        throw UsageError("option " + option + ": \"" + text + "\" is not a whole number from " + std::to_string(min) +
                         " to " + std::to_string(max));
    return static_cast<int>(*v);
}

// "none", "line:LEN" or "arc:LEN" (a bare "line" or "arc" takes 2 units).
void Lead(const std::string& option, const std::string& text, std::int32_t& type, double& length) {
    auto parts = Split(text, ':');
    const std::string kind = parts.empty() ? "" : parts[0];
    if (kind == "none") {
        type = 0;
        length = 0;
        return;
    }
    if (kind != "line" && kind != "arc") throw UsageError("option " + option + ": expected none, line:LEN or arc:LEN");
    type = kind == "line" ? 1 : 2;
    length = parts.size() > 1 ? Number(option, parts[1]) : 2;
}

}  // namespace

int RunCut(const std::vector<std::string>& argv, CliEnv& env) {
    Args args(argv, {"--mid", "--reverse", "--chain-major", "--g41g42", "--layer-priority", "--json"},
              WithPlacementOptions({"-o", "--side", "--kerf", "--method", "--cut-rule", "--lead-in",
                                    "--lead-out", "--passes", "--tabs", "--tab-width", "--tab-partial",
                                    "--repeat", "--laser-lib", "--laser", "--comment", "--order"}));
    args.ExpectPositional(1, 1);
    const auto output = args.Value("-o");
    if (!output) throw UsageError("missing -o OUT.tvd");
    const std::filesystem::path input = args.Positional()[0];
    const std::uint8_t cutOrder = CutOrderOption(args);

    PrepareDataFolder(env.dataFolder, env.programFolder);
    TAppConfig config(env.dataFolder);
    config.Load();
    RegisterStartupFonts(env.programFolder);

    auto op = NewLaserOperation(kOpLaserCut, *ChooseLaser(args, config));
    TParametriOperazione& p = *op->Params;
    p.CutOrder = cutOrder;
    if (auto side = args.Value("--side")) {
        if (*side == "outside") p.CompSide = -1;
        else if (*side == "inside") p.CompSide = 1;
        else if (*side == "off") p.CompSide = 0;
        else throw UsageError("option --side: expected outside, inside or off");
    }
    if (auto v = args.Value("--kerf")) p.CompOffset = Number("--kerf", *v);
    if (auto v = args.Value("--method")) p.Method = static_cast<std::uint8_t>(Whole("--method", *v, 0, 2));
    if (auto v = args.Value("--cut-rule")) p.CutRules = static_cast<std::int16_t>(Whole("--cut-rule", *v, 0, 2));
    if (auto v = args.Value("--lead-in")) Lead("--lead-in", *v, p.LeadInType, p.LeadInLength);
    if (auto v = args.Value("--lead-out")) Lead("--lead-out", *v, p.LeadOutType, p.LeadOutLength);
    if (auto v = args.Value("--passes")) p.PassCount = Whole("--passes", *v, 1, 1000);
    p.LeadAtMid = args.Has("--mid");
    p.DepthOrder = args.Has("--chain-major");
    p.EmitG41G42 = args.Has("--g41g42");
    p.LayerPriority = args.Has("--layer-priority");
    op->Chains.ReverseAll = args.Has("--reverse");
    if (auto v = args.Value("--comment")) op->Comment = *v;
    if (auto v = args.Value("--repeat")) {
        auto parts = Split(*v, ',');
        if (parts.size() != 4) throw UsageError("option --repeat: expected XN,YN,DX,DY");
        p.XformOn = 1;
        p.XStep = Whole("--repeat", parts[0], 1, 10000);
        p.YStep = Whole("--repeat", parts[1], 1, 10000);
        p.XDelta = Number("--repeat", parts[2]);
        p.YDelta = Number("--repeat", parts[3]);
    }
    if (auto v = args.Value("--tab-width")) p.Tabs.Width = Number("--tab-width", *v);
    if (auto v = args.Value("--tab-partial")) {
        p.Tabs.Full = 0;
        p.Tabs.Thickness = Number("--tab-partial", *v);
    }
    if (p.Method == 1 && args.Value("--tabs")) throw UsageError("option --tabs: tabs need method 0 or 2");

    TOpManager operations;
    TPZ_01Cmp2D drawing;
    drawing.Operations = &operations;
    LoadDrawingFile(input, drawing, config, PlacementFrom(args));

    TGestioneID ids;
    ChainDrawing(drawing, p.LayerPriority != 0, op->Chains, ids);
    if (op->Chains.Chains.empty()) throw UserError(input.string() + ": there is nothing to cut (no chainable objects)");

    if (auto v = args.Value("--tabs")) {
        p.MakeTabs = 1;
        for (const auto& pair : Split(*v, ';')) {
            auto xy = Split(pair, ',');
            if (xy.size() != 2) throw UsageError("option --tabs: expected X,Y[;X,Y...]");
            const TPlanePoint cursor{Number("--tabs", xy[0]), Number("--tabs", xy[1])};
            const auto tab = TabAtNearestChainPoint(op->Chains, cursor);
            TDatiTab placed;
            placed.CursorPoint = cursor;
            if (tab) placed = *tab;
            p.Tabs.Tabs.push_back(placed);
        }
    }

    NullProgress progress;
    const TLaserCutReport report = TLaserCut(*op, progress, config.SystemTol, config.ChainTol).Run();
    if (!report.Ok) throw UserError(input.string() + ": the operation has no chains");
    for (const auto& w : report.Warnings)
        if (w == "467") env.err << "vornik-cli cut: warning: an open chain in a nested group was left out\n";
    const int chains = op->Chains.Count(), closed = op->Chains.ClosedCount();
    const std::size_t curves = op->Toolpath.size(), vertices = TotalNcVertices(op->Toolpath);
    op->Computed = 1;
    operations.Add(std::move(op));
    try {
        drawing.SaveToFile(*output);
    } catch (const std::exception& e) {
        throw UserError(e.what());
    }
    PrintOperationSummary(args, {"Laser cut", chains, closed, curves, vertices, report.CutOrder, report.Travel, *output},
                          env.out);
    return 0;
}

}  // namespace vornik::cli

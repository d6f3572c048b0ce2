#include "cli/commands.h"
#include "cli/drawing_input.h"
#include "config/app_config.h"
#include "machining/chain_drawing.h"
#include "machining/draw_offset.h"
#include "toolpath/operations.h"

namespace vornik::cli {

// Draws the parallel of every chain of the drawing, the way the offset
// command of the window draws one: closed outlines grow (shrink with
// --flip), open ones go to the right of their travel (left with --flip).
int RunOffset(const std::vector<std::string>& argv, CliEnv& env) {
    Args args(argv, {"--flip"}, WithPlacementOptions({"-o", "--distance", "--layer"}));
    args.ExpectPositional(1, 1);
    const std::filesystem::path input = args.Positional()[0];
    const auto output = args.Value("-o");
    if (!output) throw UsageError("missing -o OUT.tvd");
    const auto distance = args.Number("--distance");
    if (!distance) throw UsageError("missing --distance D");
    if (!(*distance > 0)) throw UsageError("option --distance: the distance must be more than 0");
    std::optional<int> layer;
    if (auto v = args.Number("--layer")) {
        if (*v < 0 || *v > 255 || *v != static_cast<int>(*v))
            throw UsageError("option --layer: expected a layer number from 0 to 255");
        layer = static_cast<int>(*v);
    }
    TAppConfig config(env.dataFolder);
    config.Load();
    TOpManager operations;  // a drawing's operations stay in the file written
    TPZ_01Cmp2D drawing;
    drawing.Operations = &operations;
    LoadDrawingFile(input, drawing, config, PlacementFrom(args));
    TListaCatene chains;
    TGestioneID ids;
    ChainDrawing(drawing, false, chains, ids);
    if (chains.Chains.empty())
        throw UserError(input.string() + ": there is nothing to offset (no lines, arcs or outlines)");
    const auto target = static_cast<std::uint8_t>(layer.value_or(drawing.CurrentLayer));
    int made = 0, vanished = 0, objects = 0;
    for (const TCatena& chain : chains.Chains) {
        TDrawOffset r =
            OffsetChain(chain, *distance, args.Has("--flip"), config.SystemTol, config.ChainTol, target);
        if (r.Objects.empty()) {
            ++vanished;
            continue;
        }
        ++made;
        for (auto& o : r.Objects) {
            drawing.AddObject(-1, std::move(o));
            ++objects;
        }
    }
    try {
        drawing.SaveToFile(*output);
    } catch (const std::exception& e) {
        throw UserError(e.what());
    }
    env.out << "Wrote " << *output << ": " << made << " of " << chains.Chains.size() << " chains offset, "
            << objects << " new objects on layer " << static_cast<int>(target);
    if (vanished > 0) env.out << "; " << vanished << " too small for the distance left nothing";
    env.out << "\n";
    return 0;
}

}  // namespace vornik::cli

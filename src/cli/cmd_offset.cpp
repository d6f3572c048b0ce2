#include "cli/commands.h"
#include "cli/drawing_input.h"
#include "config/app_config.h"
#include "config/number_format.h"
#include "machining/chain_drawing.h"
#include "machining/draw_offset.h"
#include "toolpath/operations.h"

namespace vornik::cli {

// Draws the parallel of every chain of the drawing, the way the offset
// command of the window draws one: closed outlines grow (shrink with
// --flip), open ones go to the right of their travel (left with --flip).
// With --through X,Y only the chain nearest the point gets a parallel, the
// one through it; --copies N repeats the distance N times.
int RunOffset(const std::vector<std::string>& argv, CliEnv& env) {
    Args args(argv, {"--flip"},
              WithPlacementOptions({"-o", "--distance", "--through", "--copies", "--layer"}));
    args.ExpectPositional(1, 1);
    const std::filesystem::path input = args.Positional()[0];
    const auto output = args.Value("-o");
    if (!output) throw UsageError("missing -o OUT.tvd");
    const auto distance = args.Number("--distance");
    const auto through = args.XY("--through");
    if (!distance && !through) throw UsageError("missing --distance D or --through X,Y");
    if (distance && through) throw UsageError("--distance and --through exclude each other");
    if (through && args.Has("--flip")) throw UsageError("--through finds the side itself; leave out --flip");
    if (distance && !(*distance > 0)) throw UsageError("option --distance: the distance must be more than 0");
    int copies = 1;
    if (auto v = args.Number("--copies")) {
        if (*v < 1 || *v > 1000 || *v != static_cast<int>(*v))
            throw UsageError("option --copies: expected a whole number from 1 to 1000");
        copies = static_cast<int>(*v);
    }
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
    // Through a point: the nearest chain alone, at the distance and side
    // that put its parallel on the point.
    std::vector<const TCatena*> sources;
    double d = distance.value_or(0);
    bool flip = args.Has("--flip");
    if (through) {
        const TPoint2D p(through->first, through->second);
        const TCatena* nearest = nullptr;
        double gap = 0;
        for (const TCatena& chain : chains.Chains)
            if (const double g = DistanceToVertices(chain.Vertices, p); !nearest || g < gap) {
                nearest = &chain;
                gap = g;
            }
        const auto side = OffsetThrough(*nearest, p, config.SystemTol, config.ChainTol);
        if (!side)
            throw UserError("no parallel of the outline nearest " + FormatShortest(p.X) + "," +
                            FormatShortest(p.Y) +
                            " passes through it (the point lies on it, or at a circle's centre)");
        d = side->Distance;
        flip = side->Flip;
        sources.push_back(nearest);
    } else {
        for (const TCatena& chain : chains.Chains) sources.push_back(&chain);
    }
    int made = 0, vanished = 0, objects = 0;
    for (const TCatena* chain : sources) {
        TDrawOffset r = OffsetChain(*chain, d, flip, config.SystemTol, config.ChainTol, target, copies);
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
    env.out << "Wrote " << *output << ": " << made << " of " << sources.size() << " chains offset";
    if (through) env.out << " by " << TrimZeros(FormatFixed(d, 4));
    env.out << ", " << objects << " new objects on layer " << static_cast<int>(target);
    if (vanished > 0) env.out << "; " << vanished << " too small for the distance left nothing";
    env.out << "\n";
    return 0;
}

}  // namespace vornik::cli

#include <cmath>

#include "cli/commands.h"
#include "cli/drawing_input.h"
#include "config/app_config.h"
#include "config/number_format.h"
#include "config/paths.h"
#include "exchange/vectorize.h"
#include "model/bitmap_object.h"

namespace vornik::cli {

namespace {

// A whole number option within [lo, hi]; anything else is a usage error.
std::optional<int> WholeNumber(const Args& args, const std::string& name, int lo, int hi) {
    const auto v = args.Number(name);
    if (v && !(*v >= lo && *v <= hi && std::floor(*v) == *v))
        throw UsageError("option " + name + ": give a whole number from " + std::to_string(lo) + " to " +
                         std::to_string(hi));
    if (!v) return std::nullopt;
    return static_cast<int>(*v);
}

}  // namespace

int RunTrace(const std::vector<std::string>& argv, CliEnv& env) {
    Args args(argv, {"--centerline"}, WithPlacementOptions({"-o", "--threshold", "--turdsize", "--arcs"}));
    args.ExpectPositional(1, 1);
    const auto output = args.Value("-o");
    if (!output) throw UsageError("missing -o OUT.tvd");
    if (DrawingKind(*output) != "drawing") throw UsageError(*output + ": trace writes .tvd drawing files");
    if (args.Value("--rotate")) throw UsageError("option --rotate: images are placed without rotation");
    const std::filesystem::path input = args.Positional()[0];
    if (ImportKindOf(input) != TImportKind::Image)
        throw UsageError(input.string() + ": trace reads .bmp, .jpg, .jpeg or .png images");

    TVectorizeRequest request;
    TThresholds thresholds;
    if (const auto t = WholeNumber(args, "--threshold", 0, 255)) thresholds = {*t, *t, *t};
    request.Tracer.TurdSize = WholeNumber(args, "--turdsize", 0, 1000000);
    request.Tracer.Centerline = args.Has("--centerline");
    if (const auto tol = args.Number("--arcs")) {
        if (!(*tol > 0) || !std::isfinite(*tol))
            throw UsageError("option --arcs: the tolerance must be more than 0");
        request.Refit = TArcRefit{*tol, 1, 500};
    }
    const TImportPlacement placement = PlacementFrom(args);

    PrepareDataFolder(env.dataFolder, env.programFolder);
    TAppConfig config(env.dataFolder);
    config.Load();
    // The picture is placed as the window imports it; only what is traced
    // from it is saved.
    TPZ_01Cmp2D drawing;
    drawing.LoadLayerSettings(config);
    TImportOptions options = ImportOptionsFrom(config);
    options.Placement = placement;
    try {
        ImportDrawing(input, options, drawing);
    } catch (const EImportError& e) {
        throw UserError(e.what());
    }
    TBitmap2D* bitmap = nullptr;
    drawing.Objects.ForEach([&bitmap](TGraphicObject& o) {
        if (!bitmap) bitmap = dynamic_cast<TBitmap2D*>(&o);
    });
    if (!bitmap) throw UserError(input.string() + ": the image cannot be read");
    request.Place = PicturePlaceOf(*bitmap);
    const int pixelsX = bitmap->Image.Width, pixelsY = bitmap->Image.Height;
    const TRaster32 blackAndWhite = ThresholdImage(bitmap->Image, thresholds);
    drawing.DeleteAllObjects();

    TVectorizeResult result = Vectorize(blackAndWhite, request);
    if (!result.Ok()) throw UserError(input.string() + ": " + result.Message);
    const int added = AddTraced(drawing, result.Shapes, static_cast<std::uint8_t>(drawing.CurrentLayer));
    try {
        drawing.SaveToFile(*output);
    } catch (const std::exception& e) {
        throw UserError(*output + ": " + e.what());
    }
    env.out << "Traced " << pixelsX << " x " << pixelsY << " pixels"
            << (request.Tracer.Centerline ? " (centre lines)" : "") << ": " << result.Traced << " pieces of "
            << result.Points << " points, " << result.Removed << " too small left out; ";
    if (request.Refit)
        env.out << result.Arcs << " arcs and " << result.Lines << " lines";
    else
        env.out << added << " polylines";
    env.out << "; saved " << *output << "\n";
    return 0;
}

}  // namespace vornik::cli

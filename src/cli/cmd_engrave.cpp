#include <cmath>
#include <optional>

#include "cli/commands.h"
#include "cli/drawing_input.h"
#include "cli/laser_options.h"
#include "config/app_config.h"
#include "config/number_format.h"
#include "config/paths.h"
#include "model/bitmap_object.h"
#include "toolpath/dither.h"
#include "toolpath/laser_engrave.h"
#include "toolpath/new_operation.h"

namespace vornik::cli {

namespace {

std::string Shown(double v) {
    return TrimZeros(FormatFixed(v, 4));
}

// A number option within [lo, hi]; a value outside is a usage error.
std::optional<double> Ranged(const Args& args, const std::string& name, double lo, double hi,
                             const char* what) {
    const auto v = args.Number(name);
    if (v && !(*v >= lo && *v <= hi))
        throw UsageError("option " + name + ": " + what + " must be from " + Shown(lo) + " to " + Shown(hi));
    return v;
}

TRasterOptions RasterOptions(const Args& args) {
    TRasterOptions o;
    if (const auto name = args.Value("--dither")) {
        const auto method = DitherMethodByName(*name);
        if (!method) {
            std::string names;
            for (int i = 0; i < kDitherMethodCount; ++i)
                names +=
                    std::string(i ? ", " : "") + std::string(DitherMethodName(static_cast<TDitherMethod>(i)));
            throw UsageError("option --dither: unknown method \"" + *name + "\" (one of " + names + ")");
        }
        o.DitherMethod = static_cast<std::uint8_t>(*method);
    }
    if (const auto mode = args.Value("--laser-mode")) {
        if (*mode == "m3" || *mode == "M3")
            o.LaserMode = 1;
        else if (*mode == "m4" || *mode == "M4")
            o.LaserMode = 2;
        else
            throw UsageError("option --laser-mode: give m3 (constant power) or m4 (dynamic power)");
    }
    o.Invert = args.Has("--invert");
    if (const auto v = Ranged(args, "--brightness", -100, 100, "the brightness"))
        o.Brightness = static_cast<float>(*v);
    if (const auto v = Ranged(args, "--contrast", -100, 100, "the contrast"))
        o.Contrast = static_cast<float>(*v);
    if (const auto v = Ranged(args, "--gamma", 0.1, 10, "the gamma")) o.Gamma = static_cast<float>(*v);
    const auto lo = Ranged(args, "--min-power", 0, 100, "the power");
    const auto hi = Ranged(args, "--max-power", 0, 100, "the power");
    if (lo) o.MinPower = static_cast<std::uint8_t>(std::lround(*lo));
    o.MaxPower = hi ? static_cast<std::uint8_t>(std::lround(*hi)) : 100;
    if (o.MinPower > o.MaxPower) throw UsageError("option --min-power: more than the maximum power");
    if (o.MaxPower == 100) o.MaxPower = 0;  // stored as "the whole power"
    constexpr double kFar = 1e6;
    if (const auto v = Ranged(args, "--overscan", 0, kFar, "the overscan"))
        o.Overscan = static_cast<float>(*v);
    if (const auto v = Ranged(args, "--blank-rapid", 0, kFar, "the length"))
        o.BlankRapid = static_cast<float>(*v);
    return o;
}

}  // namespace

int RunEngrave(const std::vector<std::string>& argv, CliEnv& env) {
    Args args(argv, {"--grey", "--dots", "--vertical", "--one-way", "--invert"},
              WithPlacementOptions({"-o", "--dpi", "--laser-lib", "--laser", "--dither", "--brightness",
                                    "--contrast", "--gamma", "--min-power", "--max-power", "--overscan",
                                    "--blank-rapid", "--laser-mode"}));
    args.ExpectPositional(1, 1);
    const auto output = args.Value("-o");
    if (!output) throw UsageError("missing -o OUT.tvd");
    if (DrawingKind(*output) != "drawing") throw UsageError(*output + ": engrave writes .tvd drawing files");
    const auto width = args.Number("--width");
    const auto height = args.Number("--height");
    const auto dpi = args.Number("--dpi");
    if ((width || height) && dpi) throw UsageError("give --width or --height, or --dpi, not both");
    if (width && !(*width > 0)) throw UsageError("option --width: the width must be more than 0");
    if (height && !(*height > 0)) throw UsageError("option --height: the height must be more than 0");
    if (args.Value("--rotate")) throw UsageError("option --rotate: images are placed without rotation");
    // The origin only: the size is the image's own business below.
    TImportPlacement placement = PlacementFrom(args);
    placement.Width.reset();
    placement.Height.reset();
    if (dpi && !(*dpi > 0)) throw UsageError("option --dpi: the resolution must be more than 0");
    const TRasterOptions raster = RasterOptions(args);
    const std::filesystem::path input = args.Positional()[0];

    PrepareDataFolder(env.dataFolder, env.programFolder);
    TAppConfig config(env.dataFolder);
    config.Load();
    auto laser = ChooseLaser(args, config);

    TRaster32 image;
    try {
        image = LoadImageFile(input);
    } catch (const EImageNotValid& e) {
        throw UserError(e.what());
    }
    // The image's size in drawing units: the given width, or its pixels
    // at the given or the file's own resolution.
    const double perInch = config.Unit ? 25.4 : 1;
    double w = 0, h = 0;
    if (width && height) {
        w = *width;
        h = *height;
    } else if (width) {
        w = *width;
        h = *width * image.Height / image.Width;
    } else if (height) {
        h = *height;
        w = *height * image.Width / image.Height;
    } else if (dpi) {
        w = image.Width / *dpi * perInch;
        h = image.Height / *dpi * perInch;
    } else {
        if (!(image.XDpm > 0) || !(image.YDpm > 0))
            throw UserError(input.string() + ": the file does not give its resolution; use --width or --dpi");
        w = image.Width / image.XDpm * 1000 / 25.4 * perInch;
        h = image.Height / image.YDpm * 1000 / 25.4 * perInch;
    }

    TOpManager operations;
    TPZ_01Cmp2D drawing;
    drawing.Operations = &operations;
    drawing.LoadLayerSettings(config);
    const TMatrix4 place = ImportPlacementMatrix({{0, 0}, {w, h}}, placement);
    auto* bitmap =
        drawing.AddObject(-1, std::make_unique<TBitmap2D>(-1, image, place.TransformPoint2D({0, 0}),
                                                          place.TransformPoint2D({w, h})));

    auto op = NewLaserOperation(kOpLaserEngrave, *laser);
    TParametriOperazione& p = *op->Params;
    p.LayerPriority = args.Has("--grey");
    p.KeepDown = args.Has("--dots");
    p.DepthOrder = args.Has("--vertical");
    p.SpiralOrZigZag = args.Has("--one-way");
    p.Raster = raster;

    NullProgress progress;
    TLaserEng engrave(*op, *bitmap, progress, config.SystemTol);
    const TToolpathReport report = engrave.Run();
    if (!report.Ok)
        throw UserError(
            input.string() + ": " +
            (report.Notice.empty() ? std::string("the engraving cannot be calculated") : report.Notice));
    const std::size_t curves = op->Toolpath.size(), vertices = TotalNcVertices(op->Toolpath);
    const std::int32_t kind = engrave.KindCode();
    op->Computed = 1;
    operations.Add(std::move(op));
    try {
        drawing.SaveToFile(*output);
    } catch (const std::exception& e) {
        throw UserError(*output + ": " + e.what());
    }
    env.out << "Laser engrave: " << image.Width << " x " << image.Height << " pixels over " << Shown(w)
            << " x " << Shown(h) << ", pitch " << Shown(engrave.PitchX) << " x " << Shown(engrave.PitchY)
            << "; " << curves << " curves of kind " << kind << ", " << vertices << " vertices";
    if (engrave.Dithering())
        env.out << ", dithered (" << DitherMethodName(DitherMethodOf(raster.DitherMethod)) << ") on "
                << engrave.GridWidth() << " x " << engrave.GridHeight() << " cells";
    env.out << "; saved " << *output << "\n";
    return 0;
}

}  // namespace vornik::cli

#include "cli/commands.h"
#include "cli/drawing_input.h"
#include "config/app_config.h"
#include "exchange/drawing_export.h"

namespace vornik::cli {

int RunConvert(const std::vector<std::string>& argv, CliEnv& env) {
    Args args(argv, {}, WithPlacementOptions({"--svg-units"}));
    args.ExpectPositional(2, 2);
    const std::filesystem::path in = args.Positional()[0], out = args.Positional()[1];
    const std::string kind = DrawingKind(in), outKind = DrawingKind(out);
    const bool exporting = outKind == "dxf" || outKind == "svg";
    if (kind != "dxf" && kind != "svg" && !(exporting && kind == "drawing"))
        throw UsageError(in.string() + ": convert reads .dxf or .svg files (or a .tvd drawing to export)");
    if (outKind != "drawing" && !exporting)
        throw UsageError(out.string() + ": convert writes .tvd drawing files, or .dxf or .svg files");
    RegisterStartupFonts(env.programFolder);
    TAppConfig config(env.dataFolder);
    config.Load();
    // What one SVG user unit is: as the file says, or a millimetre.
    if (auto units = args.Value("--svg-units")) {
        if (*units != "file" && *units != "mm")
            throw UsageError("--svg-units: expected file or mm, not " + *units);
        config.SvgUserUnitMm = *units == "mm";
    }
    TPZ_01Cmp2D drawing;
    LoadedDrawing loaded = LoadDrawingFile(in, drawing, config, PlacementFrom(args));
    if (exporting) {
        TExportResult written;
        try {
            written = ExportDrawingFile(out, drawing);
        } catch (const std::exception& e) {
            throw UserError(e.what());
        }
        env.out << "Wrote " << out.string() << ": " << written.Shapes << " shapes"
                << (written.LeftOut > 0
                        ? ", " + std::to_string(written.LeftOut) + " objects without an outline left out"
                        : std::string())
                << (loaded.problems ? " (some parts could not be read)" : "");
    } else {
        try {
            drawing.SaveToFile(out);
        } catch (const std::exception& e) {
            throw UserError(out.string() + ": " + e.what());
        }
        env.out << "Wrote " << out.string() << ": " << drawing.ObjectsCount() << " objects, "
                << drawing.SourceBlocks.Count() << " blocks"
                << (loaded.problems ? " (some parts could not be read)" : "");
    }
    if (loaded.paperSpace > 0) env.out << "; " << loaded.paperSpace << " paper-space entities left out";
    env.out << "\n";
    return 0;
}

}  // namespace vornik::cli

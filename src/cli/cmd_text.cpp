#include "cli/commands.h"
#include "cli/drawing_input.h"
#include "config/app_config.h"
#include "config/number_format.h"
#include "config/paths.h"
#include "fonts/font_text.h"
#include "fonts/outline_font.h"
#include "model/drawing.h"
#include "model/layers.h"
#include "model/stroke_font.h"
#include "model/vector_text.h"

namespace vornik::cli {

namespace {

std::string Shown(double v) {
    return TrimZeros(FormatFixed(v, 4));
}

// A number option that must lie in [lo, hi]; anything else is a usage error.
std::optional<double> Bounded(const Args& args, const std::string& name, double lo, double hi) {
    auto v = args.Number(name);
    if (v && (*v < lo || *v > hi))
        throw UsageError("option " + name + ": must be from " + Shown(lo) + " to " + Shown(hi));
    return v;
}

std::optional<long long> Whole(const Args& args, const std::string& name, long long lo, long long hi) {
    const auto text = args.Value(name);
    if (!text) return std::nullopt;
    const auto n = ParseInteger(*text);
    if (!n || *n < lo || *n > hi)
        throw UsageError("option " + name + ": \"" + *text + "\" is not a whole number from " +
                         std::to_string(lo) + " to " + std::to_string(hi));
    return n;
}

TPoint2D Position(const Args& args) {
    const auto at = args.XY("--at");
    return at ? TPoint2D(at->first, at->second) : TPoint2D(0, 0);
}

// A command line holds no line break easily (and a golden test's argument
// file none at all): "\n" in the text breaks the line, "\\" is a backslash.
std::string Unescape(const std::string& text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == '\\')) {
            plain += text[++i] == 'n' ? '\n' : '\\';
        } else {
            plain += text[i];
        }
    }
    return plain;
}

}  // namespace

int RunText(const std::vector<std::string>& argv, CliEnv& env) {
    Args args(argv, {},
              {"--font", "--stroke", "--height", "--angle", "--spacing", "--line-spacing", "--steps", "--at",
               "--layer", "--into", "-o"});
    args.ExpectPositional(1, 1);
    const std::string text = Unescape(args.Positional()[0]);
    const auto fontName = args.Value("--font"), strokeName = args.Value("--stroke");
    if (fontName.has_value() == strokeName.has_value())
        throw UsageError("give one of --font FAMILY[:STYLE] and --stroke NAME");
    const auto height = Bounded(args, "--height", 0, 1e6);
    if (!height) throw UsageError("missing --height H");
    if (*height <= 0) throw UsageError("option --height: must be above 0");
    const auto out = args.Value("-o");
    if (!out) throw UsageError("missing -o OUT.tvd");
    if (DrawingKind(*out) != "drawing") throw UsageError(*out + ": text writes .tvd drawing files");
    if (args.Has("--steps") && strokeName) throw UsageError("--steps applies to --font text only");

    TTesto2Container settings;
    settings.SetTextHeight(*height);
    settings.SetTextAngle(Bounded(args, "--angle", -36000, 36000).value_or(0));
    settings.SetCharSpacing(Bounded(args, "--spacing", -1e6, 1e6).value_or(settings.CharSpacing));
    settings.SetLineSpacing(Bounded(args, "--line-spacing", -1e6, 1e6).value_or(settings.LineSpacing));
    settings.SetSplineSteps(static_cast<std::int32_t>(Whole(args, "--steps", 1, 100).value_or(6)));
    const auto layer = Whole(args, "--layer", 0, kLayerCount - 1);
    const TPoint2D at = Position(args);

    std::vector<std::u32string> lines;
    try {
        lines = SplitTextLines(text);
    } catch (const TextError& e) {
        throw UserError(e.what());
    }
    TTextGeometry geometry;
    std::string fontShown;
    try {
        if (fontName) {
            const TOutlineFont font(TFontSpec::Parse(*fontName));
            fontShown = font.Family() + " " + font.Style();
            geometry = settings.TrueTypeToContainer(lines, font);
        } else {
            const auto font = LoadStrokeFontByName(env.programFolder, *strokeName);
            fontShown = "stroke font " + *strokeName;
            geometry = settings.StrokeTextToContainer(lines, *font);
        }
    } catch (const FontError& e) {
        throw UserError(e.what());
    } catch (const TextError& e) {
        throw UserError(e.what());
    } catch (const StrokeFontError& e) {
        throw UserError(e.what());
    }
    if (geometry.PolylineCount() == 0) {
        throw UserError(geometry.Missing.empty() ? "nothing to draw: the text is empty or only white space"
                                                 : "nothing to draw: " + geometry.MissingMessage());
    }

    TAppConfig config(env.dataFolder);
    config.Load();
    RegisterStartupFonts(env.programFolder);
    TPZ_01Cmp2D drawing;
    if (const auto into = args.Value("--into")) {
        if (DrawingKind(*into) != "drawing") throw UsageError(*into + ": --into reads .tvd drawing files");
        LoadDrawingFile(*into, drawing, config);
    } else {
        drawing.LoadLayerSettings(config);
    }
    const int count = geometry.PolylineCount();
    double left = 0, bottom = 0, right = 0, top = 0;
    bool first = true;
    for (auto& polyline : PlaceTextPolylines(*geometry.Container, at)) {
        for (const TPoint2D& p : polyline->ControlPoints.Points()) {
            left = first ? p.X : std::min(left, p.X);
            bottom = first ? p.Y : std::min(bottom, p.Y);
            right = first ? p.X : std::max(right, p.X);
            top = first ? p.Y : std::max(top, p.Y);
            first = false;
        }
        if (layer)
            drawing.AddObjectOnLayer(-1, static_cast<std::uint8_t>(*layer), std::move(polyline));
        else
            drawing.AddObject(-1, std::move(polyline));
    }
    try {
        drawing.SaveToFile(*out);
    } catch (const std::exception& e) {
        throw UserError(*out + ": " + e.what());
    }
    if (!geometry.Missing.empty())
        env.err << "vornik-cli text: warning: " << geometry.MissingMessage() << "\n";
    env.out << "Text in " << fontShown << ": " << count << (fontName ? " closed" : " open")
            << " polylines from " << Shown(left) << "," << Shown(bottom) << " to " << Shown(right) << ","
            << Shown(top) << "; saved " << *out << "\n";
    return 0;
}

}  // namespace vornik::cli

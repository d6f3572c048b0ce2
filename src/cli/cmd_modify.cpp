// transform and clean: the modify commands that need no mouse.
#include <sstream>

#include "cli/commands.h"
#include "cli/drawing_input.h"
#include "config/app_config.h"
#include "config/number_format.h"
#include "config/paths.h"
#include "exchange/drawing_adapters.h"
#include "model/edit/edit.h"
#include "model/layers.h"
#include "toolpath/operations.h"

namespace vornik::cli {

namespace {

// Numbers separated by commas, exactly `counts` of them (any of the given counts).
std::vector<double> NumberList(const std::string& option, const std::string& text,
                               std::initializer_list<std::size_t> counts) {
    std::vector<double> values;
    std::string_view rest = text;
    while (true) {
        const std::size_t comma = rest.find(',');
        const auto v = ParseDouble(rest.substr(0, comma));
        if (!v) throw UsageError("option " + option + ": \"" + text + "\" is not a list of numbers");
        values.push_back(*v);
        if (comma == std::string_view::npos) break;
        rest = rest.substr(comma + 1);
    }
    for (std::size_t n : counts)
        if (values.size() == n) return values;
    throw UsageError("option " + option + ": \"" + text + "\" has " + std::to_string(values.size()) +
                     (values.size() == 1 ? " number" : " numbers") + ", see --help");
}

// VALUE[@X,Y]: the value part and the centre (the origin when none is given).
std::pair<std::string, TPoint2D> WithCentre(const std::string& option, const std::string& text) {
    const std::size_t at = text.find('@');
    if (at == std::string::npos) return {text, Point2D(0, 0)};
    const auto c = NumberList(option, text.substr(at + 1), {2});
    return {text.substr(0, at), Point2D(c[0], c[1])};
}

long long WholeNumber(const Args& args, const std::string& name, long long min, long long max,
                      long long def) {
    const auto text = args.Value(name);
    if (!text) return def;
    const auto n = ParseInteger(*text);
    if (!n || *n < min || *n > max)
        throw UsageError("option " + name + ": \"" + *text + "\" is not a whole number from " +
                         std::to_string(min) + " to " + std::to_string(max));
    return *n;
}

double PositiveNumber(const Args& args, const std::string& name) {
    const double v = *args.Number(name);
    if (!(v > 0)) throw UsageError("option " + name + ": expected a number above 0");
    return v;
}

// The drawing of IN with its operations, which the saved file keeps.
struct TLoaded {
    TOpManager operations;
    TPZ_01Cmp2D drawing;
};

void Load(const std::filesystem::path& in, TLoaded& loaded, CliEnv& env) {
    PrepareDataFolder(env.dataFolder, env.programFolder);
    TAppConfig config(env.dataFolder);
    config.Load();
    RegisterStartupFonts(env.programFolder);
    loaded.drawing.Operations = &loaded.operations;
    LoadDrawingFile(in, loaded.drawing, config);
}

// Saves, then prints what was done: a failed save prints nothing but the error.
void Save(const TPZ_01Cmp2D& drawing, const std::string& out, const std::ostringstream& report, CliEnv& env) {
    try {
        drawing.SaveToFile(out);
    } catch (const std::exception& e) {
        throw UserError(e.what());
    }
    env.out << report.str() << "Wrote " << out << ": " << drawing.ObjectsCount() << " objects\n";
}

std::string OutputOption(const Args& args) {
    const auto out = args.Value("-o");
    if (!out) throw UsageError("missing -o OUT.tvd");
    if (DrawingKind(*out) != "drawing") throw UsageError(*out + ": the output is a .tvd drawing file");
    return *out;
}

}  // namespace

int RunTransform(const std::vector<std::string>& argv, CliEnv& env) {
    Args args(argv, {}, {"-o", "--translate", "--rotate", "--scale", "--mirror", "--copies", "--layer"});
    args.ExpectPositional(1, 1);
    const std::string out = OutputOption(args);
    int given = 0;
    for (const char* o : {"--translate", "--rotate", "--scale", "--mirror"}) given += args.Has(o);
    if (given != 1) throw UsageError("give one of --translate, --rotate, --scale and --mirror");
    const long long copies = WholeNumber(args, "--copies", 1, 1000, 0);
    const long long layer = WholeNumber(args, "--layer", 0, kLayerCount - 1, -1);

    TTransformApply apply;
    std::string what;
    if (const auto t = args.Value("--translate")) {
        const auto d = NumberList("--translate", *t, {2});
        apply.Kind = TTransformKind::Translate;
        apply.Matrix = TranslateMatrix(d[0], d[1]);
        what = "Translated";
    } else if (const auto r = args.Value("--rotate")) {
        const auto [deg, centre] = WithCentre("--rotate", *r);
        const auto a = NumberList("--rotate", deg, {1});
        apply.Kind = TTransformKind::Rotate;
        apply.Matrix = RotateMatrix(centre, DegToRad(a[0]));
        what = "Rotated";
    } else if (const auto s = args.Value("--scale")) {
        const auto [factors, centre] = WithCentre("--scale", *s);
        const auto f = NumberList("--scale", factors, {1, 2});
        const double sx = f[0], sy = f.size() == 2 ? f[1] : f[0];
        if (sx == 0 || sy == 0) throw UsageError("option --scale: a factor of 0 flattens the drawing");
        apply.Kind = TTransformKind::Scale;
        apply.UniformScale = sx == sy;
        apply.Matrix = ScaleMatrix(centre, sx, sy);
        what = "Scaled";
    } else {
        const std::string m = *args.Value("--mirror");
        apply.Kind = TTransformKind::Mirror;
        if (m == "x" || m == "y" || m == "origin") {
            apply.Matrix = AxisMirrorMatrix(m == "x" ? 0 : m == "y" ? 1 : 2);
        } else {
            const auto p = NumberList("--mirror", m, {4});
            if (p[0] == p[2] && p[1] == p[3])
                throw UsageError("option --mirror: the two points are the same");
            apply.Matrix = MirrorMatrix(Point2D(p[0], p[1]), Point2D(p[2], p[3]));
        }
        what = "Mirrored";
    }
    apply.Copy = copies > 0;
    apply.RepeatCount = static_cast<int>(std::max(1LL, copies));

    TLoaded loaded;
    Load(args.Positional()[0], loaded, env);
    TPZ_01Cmp2D& drawing = loaded.drawing;
    std::vector<std::int32_t> ids;
    drawing.Objects.ForEach([&](const TGraphicObject& o) {
        if (layer < 0 || o.Layer == layer) ids.push_back(o.ID);
    });
    if (ids.empty())
        throw UserError(layer < 0 ? args.Positional()[0] + ": the drawing has no objects"
                                  : "layer " + std::to_string(layer) + " has no objects");
    if (apply.Copy)
        drawing.CurrentLayer = layer < 0 ? drawing.CurrentLayer : static_cast<std::uint16_t>(layer);
    const std::vector<std::int32_t> added = ApplyTransform(TEditTarget{drawing, nullptr}, ids, apply);
    std::ostringstream report;
    if (apply.Copy)
        report << what << " copies: " << added.size() << " new objects from " << ids.size() << "\n";
    else
        report << what << " " << ids.size() << " objects\n";
    Save(drawing, out, report, env);
    return 0;
}

int RunClean(const std::vector<std::string>& argv, CliEnv& env) {
    Args args(argv, {"--explode"}, {"-o", "--delete-small", "--simplify"});
    args.ExpectPositional(1, 1);
    const std::string out = OutputOption(args);
    if (!args.Has("--explode") && !args.Has("--delete-small") && !args.Has("--simplify"))
        throw UsageError("give --delete-small, --simplify or --explode");
    const double small = args.Has("--delete-small") ? PositiveNumber(args, "--delete-small") : 0;
    const double tolerance = args.Has("--simplify") ? PositiveNumber(args, "--simplify") : 0;

    TLoaded loaded;
    Load(args.Positional()[0], loaded, env);
    TPZ_01Cmp2D& drawing = loaded.drawing;
    auto all = [&] {
        std::vector<std::int32_t> ids;
        drawing.Objects.ForEach([&](const TGraphicObject& o) { ids.push_back(o.ID); });
        return ids;
    };
    const TEditTarget target{drawing, nullptr};
    std::ostringstream report;
    // Simplified polylines first, so that an explode splits the simpler ones.
    if (tolerance > 0) {
        const TSimplifyReport r = SimplifyPolylines(target, all(), tolerance);
        report << "Simplified " << r.Polylines << " polylines: " << r.PointsBefore << " points to "
               << r.PointsAfter << "\n";
    }
    if (args.Has("--explode")) {
        const TExplodeReport r = ExplodeObjects(target, all());
        report << "Exploded " << r.Objects << " objects into " << r.Lines << " lines, " << r.Arcs
               << " arcs and circles, " << r.Polylines << " polylines";
        if (r.Others > 0) report << ", " << r.Others << " other objects";
        report << "\n";
    }
    if (small > 0) {
        const int n = DeleteSmallObjects(target, small);
        report << "Deleted " << n << " small entities (narrower and lower than " << FormatShortest(small)
               << ")\n";
    }
    Save(drawing, out, report, env);
    return 0;
}

}  // namespace vornik::cli

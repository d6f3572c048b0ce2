#include "cli/drawing_input.h"

#include "cli/cli.h"
#include "config/app_config.h"
#include "config/reporting.h"
#include "geometry/exceptions.h"
#include "model/vector_text.h"

namespace vornik::cli {

namespace {

struct CollectingSink final : IMessageSink {
    std::vector<std::string>& texts;
    explicit CollectingSink(std::vector<std::string>& t) : texts(t) {}
    void Message(MessageKind, const std::string&, const std::string& text) override { texts.push_back(text); }
};

// Messages of the model may hold line breaks; the command line shows one line.
std::string OneLine(std::string text) {
    std::string out;
    for (char c : text) {
        if (c == '\r') continue;
        out += c == '\n' ? ' ' : c;
    }
    return out;
}

// "X,Y" as two finite numbers.
std::optional<TPoint2D> PointValue(const std::string& text) {
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos) return std::nullopt;
    double v[2];
    const std::string parts[2] = {text.substr(0, comma), text.substr(comma + 1)};
    for (int i = 0; i < 2; ++i) {
        std::size_t used = 0;
        try {
            v[i] = std::stod(parts[i], &used);
        } catch (const std::exception&) {
            return std::nullopt;
        }
        if (used != parts[i].size() || !std::isfinite(v[i])) return std::nullopt;
    }
    return TPoint2D(v[0], v[1]);
}

}  // namespace

std::string DrawingKind(const std::filesystem::path& file) {
    std::string ext = file.extension().string();
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (ext == ".tvd") return "drawing";
    if (ext == ".dxf") return "dxf";
    if (ext == ".svg" || ext == ".svgz") return "svg";
    return {};
}

const std::set<std::string>& PlacementOptionNames() {
    static const std::set<std::string> names = {"--origin", "--width", "--height", "--rotate"};
    return names;
}

std::set<std::string> WithPlacementOptions(std::set<std::string> valued) {
    valued.insert(PlacementOptionNames().begin(), PlacementOptionNames().end());
    return valued;
}

TImportPlacement PlacementFrom(const Args& args) {
    TImportPlacement p;
    if (auto origin = args.Value("--origin")) {
        static const std::pair<const char*, TImportOrigin> kNamed[] = {
            {"file", TImportOrigin::File},
            {"lower-left", TImportOrigin::LowerLeft},
            {"upper-left", TImportOrigin::UpperLeft},
            {"upper-right", TImportOrigin::UpperRight},
            {"lower-right", TImportOrigin::LowerRight},
            {"centre", TImportOrigin::Centre},
            {"center", TImportOrigin::Centre}};
        bool named = false;
        for (const auto& [name, kind] : kNamed)
            if (*origin == name) p.Origin = kind, named = true;
        if (!named) {
            const auto point = PointValue(*origin);
            if (!point)
                throw UsageError(
                    "--origin: expected X,Y or one of file, lower-left, upper-left, upper-right, "
                    "lower-right, centre, not " +
                    *origin);
            p.Origin = TImportOrigin::Point;
            p.OriginPoint = *point;
        }
    }
    p.Width = args.Number("--width");
    p.Height = args.Number("--height");
    if (auto r = args.Number("--rotate")) p.Rotation = *r;
    return p;
}

LoadedDrawing LoadDrawingFile(const std::filesystem::path& file, TPZ_01Cmp2D& drawing,
                              const TAppConfig& config, const TImportPlacement& placement) {
    LoadedDrawing result;
    result.kind = DrawingKind(file);
    if (result.kind.empty())
        throw UserError(file.string() + ": unknown file kind (expected .tvd, .dxf, .svg or .svgz)");
    if (!std::filesystem::is_regular_file(file)) throw UserError(file.string() + ": cannot open the file");
    if (result.kind == "drawing" && !placement.IsIdentity())
        throw UserError(file.string() +
                        ": --origin, --width, --height and --rotate place DXF and SVG files only");
    drawing.LoadLayerSettings(config);
    CollectingSink sink(result.messages);
    drawing.Messages = &sink;
    try {
        if (result.kind == "drawing") {
            drawing.LoadFromFile(file, false);
            result.version = drawing.FileVersion;
        } else {
            TImportOptions options = ImportOptionsFrom(config);
            options.Placement = placement;
            const TImportReport report = ImportDrawing(file, options, drawing, &sink);
            result.dxfVersion = report.DxfVersion;
            result.paperSpace = report.Counters.PaperSpace;
            result.problems = report.Problems;
        }
    } catch (const EImportError& e) {
        drawing.Messages = nullptr;
        throw UserError(OneLine(e.what()));
    } catch (const EKernixException& e) {
        drawing.Messages = nullptr;
        throw UserError(file.string() + ": " + OneLine(e.what()));
    } catch (...) {
        drawing.Messages = nullptr;
        throw;
    }
    drawing.Messages = nullptr;
    result.problems = result.problems || !result.messages.empty();
    return result;
}

}  // namespace vornik::cli

#include <charconv>
#include <map>
#include <utility>

#include "cli/commands.h"
#include "cli/drawing_input.h"
#include "cli/json.h"
#include "config/app_config.h"
#include "config/number_format.h"
#include "model/label.h"
#include "toolpath/operations.h"

namespace vornik::cli {

namespace {

// Singles are shown as the shortest text of the float, not of its double.
double Shown(float v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return ParseDouble(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf))).value_or(v);
}

struct Summary {
    std::vector<int> layers;                           // listed layers, index order
    std::vector<std::pair<std::string, int>> classes;  // first appearance order
    std::map<int, int> byLayer;
    bool hasExtents = false;
    TRect2D extents;
};

Summary Summarise(const TPZ_01Cmp2D& d) {
    Summary s;
    d.Objects.ForEach([&](const TGraphicObject& o) {
        std::string name(o.ClassName());
        auto it =
            std::find_if(s.classes.begin(), s.classes.end(), [&](const auto& c) { return c.first == name; });
        if (it == s.classes.end())
            s.classes.emplace_back(name, 1);
        else
            ++it->second;
        ++s.byLayer[o.Layer];
    });
    // A layer is listed when it holds an object or was read (and so marked modified).
    for (int i = 0; i < kLayerCount; ++i)
        if (d.Layers[i].Modified || s.byLayer.count(i)) s.layers.push_back(i);
    if (d.ObjectsCount() > 0) {
        d.GetExtension(s.extents);
        s.hasExtents = true;
    }
    return s;
}

void WriteOperations(JsonWriter& j, const TOpManager& ops) {
    j.BeginArray();
    for (const auto& op : ops.Operations) {
        const TParametriOperazione& p = *op->Params;
        j.BeginObject();
        j.Key("kind").Value(static_cast<int>(op->Kind)).Key("disabled").Value(op->Disabled != 0);
        j.Key("comment").Value(op->Comment);
        j.Key("chains").Value(op->Chains.Count()).Key("closed_chains").Value(op->Chains.ClosedCount());
        j.Key("reverse_all").Value(op->Chains.ReverseAll);
        j.Key("toolpath_curves").Value(static_cast<long long>(op->Toolpath.size()));
        j.Key("toolpath_vertices").Value(static_cast<long long>(TotalNcVertices(op->Toolpath)));
        j.Key("needs_recalc").Value(op->NeedsRecalc != 0);
        j.Key("tool");
        if (p.ToolData) {
            j.BeginObject().Key("name").Value(p.ToolData->ToolName).Key("diameter").Value(p.ToolData->ToolDiameter());
            if (const auto* laser = p.Laser()) {
                j.Key("feedrate").Value(laser->Feedrate).Key("power").Value(laser->Power);
            } else if (const auto* mill = dynamic_cast<const TDatiUtFresa*>(p.ToolData.get())) {
                j.Key("feedrate").Value(mill->Feedrate);
            } else if (const auto* lathe = dynamic_cast<const TDatiUtTornio*>(p.ToolData.get())) {
                j.Key("feedrate").Value(lathe->Feedrate);
            }
            j.EndObject();
        } else {
            j.Null();
        }
        j.Key("params").BeginObject();
        for (const auto& [name, value] : p.ScalarFields()) j.Key(name).Value(value);
        j.EndObject();
        j.Key("tabs").BeginObject().Key("count").Value(static_cast<long long>(p.Tabs.Tabs.size()));
        j.Key("width").Value(p.Tabs.Width).Key("thickness").Value(p.Tabs.Thickness).Key("full").Value(p.Tabs.Full != 0);
        j.EndObject();
        j.EndObject();
    }
    j.EndArray();
}

void WriteJson(std::ostream& out, const LoadedDrawing& loaded, const TPZ_01Cmp2D& d, const Summary& s,
               const TOpManager& ops) {
    JsonWriter j;
    j.BeginObject();
    j.Key("kind").Value(loaded.kind);
    j.Key("version");
    if (loaded.kind == "drawing")
        j.Value(loaded.version);
    else if (loaded.kind == "dxf")
        j.Value(loaded.dxfVersion);
    else
        j.Null();
    j.Key("problems").Value(loaded.problems);
    if (loaded.kind == "dxf") j.Key("paper_space_skipped").Value(loaded.paperSpace);
    j.Key("layers").BeginArray();
    for (int i : s.layers) {
        const TPZ_21Layer& l = d.Layers[i];
        j.BeginObject();
        j.Key("index").Value(i).Key("name").Value(l.Name());
        j.Key("color").Value(static_cast<long long>(l.Pen().Color)).Key("width").Value(l.Pen().Width);
        j.Key("visible").Value(l.Visible).Key("active").Value(l.Active).Key("streamable").Value(l.Streamable);
        j.EndObject();
    }
    j.EndArray();
    j.Key("objects").BeginObject();
    for (const auto& [name, count] : s.classes) j.Key(name).Value(count);
    j.EndObject();
    j.Key("objects_by_layer").BeginObject();
    for (const auto& [layer, count] : s.byLayer) j.Key(std::to_string(layer)).Value(count);
    j.EndObject();
    j.Key("extents");
    if (s.hasExtents) {
        j.BeginArray();
        j.Value(s.extents.FirstEdge.X).Value(s.extents.FirstEdge.Y);
        j.Value(s.extents.SecondEdge.X).Value(s.extents.SecondEdge.Y);
        j.EndArray();
    } else {
        j.Null();
    }
    j.Key("blocks").BeginArray();
    d.SourceBlocks.ForEach([&](const TGraphicObject& o) {
        const auto& b = static_cast<const TSourceBlock2D&>(o);
        j.BeginObject().Key("name").Value(b.NameText()).Key("objects").Value(b.Objects.Count()).EndObject();
    });
    j.EndArray();
    j.Key("label");
    if (d.Label) {
        j.BeginObject().Key("font").Value(d.Label->FontIndex).Key("entries").BeginArray();
        for (const TDatiEtichetta& e : d.Label->Entries) {
            j.BeginObject().Key("text").Value(e.Text).Key("x").Value(Shown(e.X)).Key("y").Value(Shown(e.Y));
            j.Key("height").Value(Shown(e.Height)).Key("spacing").Value(Shown(e.Spacing)).EndObject();
        }
        j.EndArray().EndObject();
    } else {
        j.Null();
    }
    j.Key("operations");
    WriteOperations(j, ops);
    j.EndObject();
    out << j.Text() << "\n";
}

void WriteText(std::ostream& out, const std::string& file, const LoadedDrawing& loaded, const TPZ_01Cmp2D& d,
               const Summary& s, const TOpManager& ops) {
    out << file << ": ";
    if (loaded.kind == "drawing")
        out << "drawing " << loaded.version << "\n";
    else if (loaded.kind == "dxf")
        out << "DXF, version " << loaded.dxfVersion << "\n";
    else
        out << "SVG\n";
    if (loaded.problems) out << "Problems: some parts could not be read\n";
    if (loaded.paperSpace > 0)
        out << "Left out: " << loaded.paperSpace << " paper-space entities (only model space is imported)\n";
    for (const std::string& m : loaded.messages) out << "  " << m << "\n";
    out << "Layers:\n";
    for (int i : s.layers) {
        const TPZ_21Layer& l = d.Layers[i];
        auto it = s.byLayer.find(i);
        out << "  " << i << " " << l.Name() << ": " << (it == s.byLayer.end() ? 0 : it->second) << " objects"
            << (l.Visible ? "" : ", hidden") << (l.Streamable ? "" : ", not saved") << "\n";
    }
    out << "Objects: " << d.ObjectsCount();
    for (std::size_t i = 0; i < s.classes.size(); ++i)
        out << (i == 0 ? " (" : ", ") << s.classes[i].first << " " << s.classes[i].second;
    out << (s.classes.empty() ? "" : ")") << "\n";
    if (s.hasExtents)
        out << "Extents: " << FormatShortest(s.extents.FirstEdge.X) << " "
            << FormatShortest(s.extents.FirstEdge.Y) << " .. " << FormatShortest(s.extents.SecondEdge.X)
            << " " << FormatShortest(s.extents.SecondEdge.Y) << "\n";
    d.SourceBlocks.ForEach([&](const TGraphicObject& o) {
        const auto& b = static_cast<const TSourceBlock2D&>(o);
        out << "Block " << b.NameText() << ": " << b.Objects.Count() << " objects\n";
    });
    if (d.Label) out << "Label: " << d.Label->EntryCount() << " entries, font " << d.Label->FontIndex << "\n";
    out << "Operations: " << ops.Operations.size() << "\n";
    int n = 0;
    for (const auto& op : ops.Operations) {
        const TParametriOperazione& p = *op->Params;
        out << "  " << ++n << ". kind " << static_cast<int>(op->Kind) << (op->Disabled ? " (disabled)" : "");
        if (p.ToolData) out << ", " << p.ToolData->ToolName;
        out << ": " << op->Chains.Count() << " chains, " << op->Toolpath.size() << " paths, "
            << TotalNcVertices(op->Toolpath) << " vertices";
        if (!op->Comment.empty()) out << ", \"" << op->Comment << "\"";
        out << "\n";
    }
}

}  // namespace

int RunInfo(const std::vector<std::string>& argv, CliEnv& env) {
    Args args(argv, {"--json"}, WithPlacementOptions({}));
    args.ExpectPositional(1, 1);
    const std::string file = args.Positional()[0];
    RegisterStartupFonts(env.programFolder);
    TOpManager operations;
    // Read-only: the settings are read, the data folder is not prepared.
    TAppConfig config(env.dataFolder);
    config.Load();
    TPZ_01Cmp2D drawing;
    drawing.Operations = &operations;
    LoadedDrawing loaded = LoadDrawingFile(file, drawing, config, PlacementFrom(args));
    Summary s = Summarise(drawing);
    if (args.Has("--json"))
        WriteJson(env.out, loaded, drawing, s, operations);
    else
        WriteText(env.out, file, loaded, drawing, s, operations);
    return 0;
}

}  // namespace vornik::cli

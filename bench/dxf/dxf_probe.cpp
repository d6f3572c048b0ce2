// Imports a DXF file into a plain drawing and prints what came out as JSON
// (version, layers, entity counts, objects, problems) with the time the
// import took; the checks against another reader and the benchmark use it.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "config/file_util.h"
#include "exchange/dxf_import.h"

namespace {

class Drawing : public vornik::IDXFImportDrawing {
public:
    // The imported objects are cleared first and each block's object list after, so the objects go
    // before the blocks. The default member order would destroy blocks first, since it is declared
    // after objects.
    ~Drawing() override {
        objects.clear();
        for (auto& b : blocks) b->Objects.Clear();
    }
    // Layer calls are ignored; the layer names are read afterwards from the importer's LayerNames
    // instead.
    void SetDXFLayer(int, const std::string&, std::uint32_t) override {}
    void SetCurrentLayer(int) override {}
    void AddObject(std::unique_ptr<vornik::TObject2D> object) override {
        objects.push_back(std::move(object));
    }
    // Reports how many source blocks have been added so far.
    int SourceBlockCount() const override { return static_cast<int>(blocks.size()); }
    void AddSourceBlock(std::unique_ptr<vornik::TSourceBlock2D> block) override {
        blocks.push_back(std::move(block));
    }
    std::vector<std::unique_ptr<vornik::TObject2D>> objects;
    std::vector<std::unique_ptr<vornik::TSourceBlock2D>> blocks;
};

// Only a double quote and a backslash get a backslash in front; for example a"b becomes "a\"b",
// quotes included.
std::string Quote(const std::string& s) {
    std::string q = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') q += '\\';
        q += c;
    }
    return q + "\"";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dxf_probe FILE.dxf\n");
        return 2;
    }
    // The clock starts before the importer is built, so the seconds cover opening the file and
    // importing it, but not printing.
    auto start = std::chrono::steady_clock::now();
    vornik::TDXF2DImport imp{std::filesystem::path(argv[1])};
    // An importer that fails to open gives exit code 1 with its error text; a wrong argument count
    // gives 2.
    if (imp.Failed()) {
        std::fprintf(stderr, "%s\n", imp.ErrorText().c_str());
        return 1;
    }
    Drawing d;
    imp.ImportDrawing(d);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Names are placed by their index into a list as long as the map. A name whose index is not
    // below that length is dropped, and a slot no name maps to stays empty.
    std::vector<std::string> layers(imp.LayerNames.size());
    for (auto& [name, index] : imp.LayerNames)
        if (static_cast<std::size_t>(index) < layers.size()) layers[index] = name;
    const vornik::TDXFCounters& c = imp.Counters;
    std::printf("{\"version\": %d, \"layers\": [", imp.Version);
    for (std::size_t i = 0; i < layers.size(); ++i)
        std::printf("%s%s", i ? ", " : "", Quote(layers[i]).c_str());
    // The INSERT key is filled from the Blocks counter. The objects and blocks counts are what
    // reached the drawing, not what the importer counted.
    std::printf(
        "], \"counts\": {\"POINT\": %d, \"LINE\": %d, \"ARC\": %d, \"CIRCLE\": %d, \"ELLIPSE\": %d, "
        "\"polylines\": %d, \"SPLINE\": %d, \"INSERT\": %d, \"TEXT\": %d}, \"objects\": %zu, "
        "\"blocks\": %zu, \"problems\": %s, \"seconds\": %.3f}\n",
        c.Points, c.Lines, c.Arcs, c.Circles, c.Ellipses, c.Polylines, c.Splines, c.Blocks, c.Texts,
        d.objects.size(), d.blocks.size(), imp.Problems ? "true" : "false", seconds);
    return 0;
}

// Fuzz target: reading and importing a DXF file never crashes, hangs or
// allocates without bound, whatever the bytes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "exchange/dxf_import.h"

namespace {

// Keeps what the importer hands over, references freed before their blocks.
class Drawing : public vornik::IDXFImportDrawing {
public:
    ~Drawing() override {
        objects.clear();
        for (auto& b : blocks) b->Objects.Clear();
    }
    void SetDXFLayer(int, const std::string&, std::uint32_t) override {}
    void SetCurrentLayer(int) override {}
    void AddObject(std::unique_ptr<vornik::TObject2D> object) override {
        objects.push_back(std::move(object));
    }
    int SourceBlockCount() const override { return static_cast<int>(blocks.size()); }
    void AddSourceBlock(std::unique_ptr<vornik::TSourceBlock2D> block) override {
        blocks.push_back(std::move(block));
    }
    std::vector<std::unique_ptr<vornik::TObject2D>> objects;
    std::vector<std::unique_ptr<vornik::TSourceBlock2D>> blocks;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    for (bool polyInLA : {false, true}) {
        vornik::TDXF2DImport imp(bytes, "fuzz.dxf");
        if (imp.Failed()) return 0;
        imp.PolyInLA = polyInLA;
        Drawing d;
        imp.ImportDrawing(d);
    }
    vornik::TDXF2DImport imp(bytes, "fuzz.dxf");
    imp.ImportToContainer();
    return 0;
}

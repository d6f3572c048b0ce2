// Fuzz target: the SVG parser and import never crash or hang, whatever the text.
#include "exchange/svg_import.h"

#include <cstdint>
#include <string_view>

namespace {

struct Discard final : vornik::ISvgImportDrawing {
    void SetLayerPen(int, std::uint32_t) override {}
    void SetCurrentLayer(int) override {}
    void AddObject(std::unique_ptr<vornik::TObject2D>) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Discard drawing;
    vornik::NullProgress progress;
    vornik::ImportSvgText(std::string_view(reinterpret_cast<const char*>(data), size), drawing, progress, 50);
    return 0;
}

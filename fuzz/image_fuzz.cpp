// Fuzz target: BMP and JPEG decoding never crash, hang or allocate without
// bound, whatever the bytes; a decoded image survives the 32-bit BMP form in
// which drawing files keep it.
#include <cstdint>
#include <string>
#include <string_view>

#include "model/raster.h"

namespace {

void CheckKept(const vornik::TRaster32& image) {
    const std::string bmp = vornik::WriteBmp32(image);
    if (vornik::BmpImageLength(bmp) != bmp.size()) __builtin_trap();
    const vornik::TRaster32 back = vornik::ReadBmp(bmp);
    if (back.Width != image.Width || back.Height != image.Height || back.Pixels != image.Pixels)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        CheckKept(vornik::ReadBmp(bytes));
    } catch (const vornik::EImageNotValid&) {
    }
    try {
        CheckKept(vornik::ReadJpeg(bytes));
    } catch (const vornik::EImageNotValid&) {
    }
    return 0;
}

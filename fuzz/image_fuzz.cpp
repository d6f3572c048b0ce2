// Fuzz target: BMP and JPEG decoding never crash, hang or allocate without
// bound, whatever the bytes.
#include "model/raster.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        vornik::ReadBmp(bytes);
    } catch (const vornik::EImageNotValid&) {
    }
    try {
        vornik::ReadJpeg(bytes);
    } catch (const vornik::EImageNotValid&) {
    }
    return 0;
}

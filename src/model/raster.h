#pragma once
// The core 32-bit raster image of bitmap objects, and reading and writing the
// image files it comes from. Pixels are 0xAARRGGBB, rows top to bottom.
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vornik {

// A broken or unsupported image; the message says what is wrong.
class EImageNotValid : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TRaster32 {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint32_t> Pixels;  // Width * Height, row 0 at the top
    // Dots per metre from the file (0 when the file does not say).
    double XDpm = 0, YDpm = 0;

    TRaster32() = default;
    TRaster32(int width, int height, std::uint32_t fill = 0xFF000000u);
    std::uint32_t At(int x, int y) const { return Pixels[static_cast<std::size_t>(y) * Width + x]; }
    std::uint32_t& At(int x, int y) { return Pixels[static_cast<std::size_t>(y) * Width + x]; }
    bool Empty() const { return Width <= 0 || Height <= 0; }
    bool operator==(const TRaster32&) const = default;
};

// The largest image accepted, in pixels: far beyond any engraving, and small
// enough that a lying header cannot make the program allocate without bound.
inline constexpr std::int64_t kMaxRasterPixels = 256LL * 1024 * 1024;

// A complete 32-bit BMP file image (file header, info header, bottom-up rows
// of B, G, R, A bytes), as drawing files embed it.
std::string WriteBmp32(const TRaster32& image);

// The length in bytes of the BMP file image at the start of `bytes`, from its
// headers: what a reader must consume. Throws EImageNotValid when the headers
// are broken or promise more than `bytes` holds.
std::size_t BmpImageLength(std::string_view bytes);

// Decodes an uncompressed BMP of 1, 4, 8, 24 or 32 bits per pixel (bottom-up
// or top-down, 32 bits also with bit-field masks). Throws EImageNotValid.
TRaster32 ReadBmp(std::string_view bytes);

// Decodes a JPEG (grey or colour). A truncated or corrupt file throws
// EImageNotValid instead of yielding a half-grey image.
TRaster32 ReadJpeg(std::string_view bytes);

// True when the bytes begin with the PNG signature.
bool IsPng(std::string_view bytes);
// Decodes a PNG of any colour type and depth; transparent parts are laid on
// white. A truncated or corrupt file, or one whose header promises more than
// its data can hold, throws EImageNotValid.
TRaster32 ReadPng(std::string_view bytes);

// Reads a BMP, JPEG or PNG file, chosen by its content. Throws EImageNotValid
// with the file name in the message.
TRaster32 LoadImageFile(const std::filesystem::path& path);

}  // namespace vornik

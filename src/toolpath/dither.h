#pragma once
// Turning a grey image into burn / leave pixels for the black-and-white
// engraving: tone adjustments (brightness, contrast, gamma, invert), a box
// resampling onto the laser spot's grid, and the dithering methods.
//
// Grey levels run from 0 (black, burnt fully) to 255 (white, not burnt);
// rows are stored top to bottom, each row left to right.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "machining/op_params.h"

namespace vornik {

// The numbering is stored in drawing files (TRasterOptions::DitherMethod).
enum class TDitherMethod : std::uint8_t {
    Threshold = 0,  // burn below mid-grey, as the engraving always did
    FloydSteinberg = 1,
    Atkinson = 2,  // spreads only 6/8 of the error: lighter highlights, darker shadows
    JarvisJudiceNinke = 3,
    Stucki = 4,
    Sierra = 5,  // the three-row Sierra filter (weights over 32)
    Burkes = 6,
    Bayer4 = 7,  // ordered, 4 x 4 threshold matrix
    Bayer8 = 8,  // ordered, 8 x 8 threshold matrix
};
inline constexpr int kDitherMethodCount = 9;

// The short names the command line takes ("floyd-steinberg", "bayer8", ...).
std::string_view DitherMethodName(TDitherMethod method);
std::optional<TDitherMethod> DitherMethodByName(std::string_view name);
// The stored byte as a method; unknown values give the threshold.
TDitherMethod DitherMethodOf(std::uint8_t stored);

struct TGreyGrid {
    int Width = 0, Height = 0;
    std::vector<std::uint8_t> Levels;  // Width * Height
    std::uint8_t At(int x, int y) const { return Levels[static_cast<std::size_t>(y) * Width + x]; }
};

// The level every input grey level becomes: brightness (percent of full
// scale added), contrast (percent, about mid-grey), gamma (above 1
// lightens the mid-tones), then the inversion. All defaults: identity.
std::array<std::uint8_t, 256> ToneTable(const TRasterOptions& options);

// The grid averaged down to width x height pixels (each no larger than the
// grid's): every new pixel is the mean of the old pixels it covers.
TGreyGrid Resample(const TGreyGrid& grid, int width, int height);

// Every level becomes 0 (burn) or 255 (leave). Error diffusion scans the
// rows serpentine (alternate rows right to left, the filter mirrored), so
// the error does not pile up along one side.
void Dither(TGreyGrid& grid, TDitherMethod method);

}  // namespace vornik

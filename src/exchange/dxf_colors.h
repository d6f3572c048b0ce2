#pragma once
// The DXF colour numbers (the 256-entry index palette of CAD programs) and
// their RGB values. Colours are Windows colour values 0x00BBGGRR, as the
// drawing model keeps them.
#include <array>
#include <cstdint>

namespace vornik {

constexpr std::uint32_t DXFRGB(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return r | (g << 8) | (b << 16);
}

// Entry 0 black; 1-7 red, yellow, green, cyan, blue, magenta, white; 8 and 9
// the greys 65 and 128; 10-249 twenty-four hues of ten shades (full colour,
// its pastel, then four darker steps each followed by its pastel); 250-255
// the greys 51, 80, 105, 130, 190, 255.
const std::array<std::uint32_t, 256>& DXFColorTable();

// The RGB value of a colour number; numbers outside 0-255 are taken by their
// absolute value (a layer that is off has a negative number) and clamped to
// the table.
std::uint32_t DXFColorToRGB(int number);

// The colour number written for a layer colour: pure red 1, yellow 2, green 3,
// cyan 4, blue 5, magenta 6, grey (128,128,128) 8, silver (192,192,192) 9,
// every other colour 7.
int RGBToDXFColor(std::uint32_t color);

}  // namespace vornik

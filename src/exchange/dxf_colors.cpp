#include "exchange/dxf_colors.h"

#include <cmath>
#include <cstdlib>

namespace vornik {

namespace {

// One channel of the fully saturated colour at `hue` degrees (HSV with full
// saturation and value), truncated as the palette has it: 15 degrees gives 63.
int HueChannel(double hue) {
    hue = std::fmod(hue, 360.0);
    if (hue < 0) hue += 360.0;
    double v;
    if (hue < 60)
        v = hue / 60;
    else if (hue < 180)
        v = 1;
    else if (hue < 240)
        v = (240 - hue) / 60;
    else
        v = 0;
    return static_cast<int>(v * 255);
}

std::array<std::uint32_t, 256> BuildTable() {
    std::array<std::uint32_t, 256> t{};
    t[0] = DXFRGB(0, 0, 0);
    t[1] = DXFRGB(255, 0, 0);
    t[2] = DXFRGB(255, 255, 0);
    t[3] = DXFRGB(0, 255, 0);
    t[4] = DXFRGB(0, 255, 255);
    t[5] = DXFRGB(0, 0, 255);
    t[6] = DXFRGB(255, 0, 255);
    t[7] = DXFRGB(255, 255, 255);
    t[8] = DXFRGB(65, 65, 65);
    t[9] = DXFRGB(128, 128, 128);
    // The darker shades scale the full colour and its pastel by these.
    static constexpr int kScale[5] = {255, 189, 129, 104, 79};
    for (int hueIndex = 0; hueIndex < 24; ++hueIndex) {
        double hue = hueIndex * 15.0;
        // Red rises to full at 0, green at 120, blue at 240 (channels of HSV).
        int rgb[3] = {HueChannel(hue + 120), HueChannel(hue), HueChannel(hue - 120)};
        for (int step = 0; step < 5; ++step) {
            int full[3], pastel[3];
            for (int c = 0; c < 3; ++c) {
                full[c] = static_cast<int>(std::lround(rgb[c] * kScale[step] / 255.0));
                double p = 170 + 85.0 * rgb[c] / 255.0;
                pastel[c] = static_cast<int>(std::lround(std::floor(p) * kScale[step] / 255.0));
            }
            int n = 10 + hueIndex * 10 + step * 2;
            t[n] = DXFRGB(full[0], full[1], full[2]);
            t[n + 1] = DXFRGB(pastel[0], pastel[1], pastel[2]);
        }
    }
    static constexpr int kGreys[6] = {51, 80, 105, 130, 190, 255};
    for (int i = 0; i < 6; ++i) t[250 + i] = DXFRGB(kGreys[i], kGreys[i], kGreys[i]);
    return t;
}

}  // namespace

const std::array<std::uint32_t, 256>& DXFColorTable() {
    static const std::array<std::uint32_t, 256> table = BuildTable();
    return table;
}

std::uint32_t DXFColorToRGB(int number) {
    long n = std::labs(static_cast<long>(number));
    if (n > 255) n = 255;
    return DXFColorTable()[static_cast<std::size_t>(n)];
}

int RGBToDXFColor(std::uint32_t color) {
    switch (color & 0xFFFFFF) {
        case DXFRGB(255, 0, 0):
            return 1;
        case DXFRGB(255, 255, 0):
            return 2;
        case DXFRGB(0, 255, 0):
            return 3;
        case DXFRGB(0, 255, 255):
            return 4;
        case DXFRGB(0, 0, 255):
            return 5;
        case DXFRGB(255, 0, 255):
            return 6;
        case DXFRGB(128, 128, 128):
            return 8;
        case DXFRGB(192, 192, 192):
            return 9;
        default:
            return 7;
    }
}

}  // namespace vornik

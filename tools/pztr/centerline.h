#pragma once
// Centre lines of thin black strokes: the skeleton of the black areas, followed
// into single paths, with the short side branches a thick stroke's corners
// leave removed. A stroke drawn once becomes one open path instead of the two
// outlines of its edges, which is what a laser should follow when it engraves
// line art.
#include <cstdint>
#include <vector>

namespace pztr {

// A black-and-white image, row 0 at the top.
struct Bitmap {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Black;  // Width * Height, 1 for black

    bool At(int x, int y) const { return Black[static_cast<std::size_t>(y) * Width + x] != 0; }
};

struct Point {
    double X = 0, Y = 0;
};

// Pixel units with the origin at the image's lower-left corner and Y up; a
// pixel's centre lies at half units. A closed path does not repeat its first
// point.
struct Path {
    std::vector<Point> Points;
    bool Closed = false;
};

// The centre lines of the black areas, each simplified so that it strays no
// more than `tolerance` pixels from the pixel chain it was followed on.
std::vector<Path> TraceCenterlines(const Bitmap& image, double tolerance);

}  // namespace pztr

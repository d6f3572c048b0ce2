// Writes resources/samples/sample_shapes.tvd: one object of every kind the
// drawing view shows (point, line, polyline, rectangle, circle, arc, ellipse,
// elliptic arc, spline, filled polygon, filled circle, text, picture) on six
// coloured layers, for the screenshot and the view's test. Run it again when
// the sample must change:
//   build/test/tools/sample_shapes/sample_shapes build/test/share/vornik resources/samples/sample_shapes.tvd
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <numbers>
#include <vector>

#include "model/bitmap_object.h"
#include "model/drawing.h"
#include "model/primitives.h"
#include "model/splines.h"
#include "model/vector_text.h"
using namespace vornik;
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: sample_shapes SHARE_FOLDER OUT.tvd\n");
        return 2;
    }
    RegisterStartupFonts(argv[1]);
    TPZ_01Cmp2D d;
    struct L {
        int i;
        const char* name;
        std::uint32_t bgr;
    };
    const L layers[] = {{1, "Points", 0x000000FF}, {2, "Lines", 0x00FF0000}, {3, "Curves", 0x00008000},
                        {4, "Fills", 0x00800080},  {5, "Text", 0x00004080},  {6, "Pictures", 0x00000000}};
    for (const L& l : layers) {
        d.Layers[l.i].SetName(l.name);
        d.Layers[l.i].SetPenColor(l.bgr);
        d.Layers[l.i].SetPenWidth(1);
    }
    auto on = [&](int layer, std::unique_ptr<TGraphicObject> o) {
        d.CurrentLayer = layer;
        d.AddObject(-1, std::move(o));
    };
    const double pi = std::numbers::pi;
    // row 1 (y 70..100): point, line, polyline, rectangle
    on(1, std::make_unique<TPunto2D>(-1, TPoint2D(15, 85)));
    on(2, std::make_unique<TLine2D>(-1, TPoint2D(35, 72), TPoint2D(60, 98)));
    std::vector<TPoint2D> zig{{70, 72}, {76, 98}, {82, 72}, {88, 98}, {94, 72}};
    on(2, std::make_unique<TPolyline2D>(-1, zig));
    on(2, std::make_unique<TRectangle2D>(-1, TPoint2D(102, 74), TPoint2D(128, 96)));
    // row 2 (y 38..66): circle, arc, ellipse, elliptic arc, B-spline
    on(3, std::make_unique<TCerchio2D>(-1, TPoint2D(15, 52), TPoint2D(27, 52)));
    on(3, std::make_unique<TArco2D>(-1, TPoint2D(45, 48), TPoint2D(57, 48), 0.0, pi));
    on(3, std::make_unique<TEllipse2D>(-1, TPoint2D(63, 42), TPoint2D(91, 62)));
    on(3, std::make_unique<TEllipseOpen2D>(-1, TPoint2D(96, 40), TPoint2D(126, 64), pi / 4, 1.75 * pi));
    std::vector<TPoint2D> sp{{132, 40}, {138, 66}, {146, 40}, {152, 66}, {158, 44}};
    on(3, std::make_unique<TBSpline2D>(-1, sp));
    // row 3 (y 4..32): filled polygon, filled circle, text, picture
    std::vector<TPoint2D> star;
    for (int k = 0; k < 10; ++k) {
        const double a = pi / 2 + k * pi / 5, r = k % 2 ? 6 : 14;
        star.push_back({15 + r * std::cos(a), 18 + r * std::sin(a)});
    }
    on(4, std::make_unique<TPolygon2D>(-1, star));
    on(4, std::make_unique<TFilledCerchio2D>(-1, TPoint2D(45, 18), TPoint2D(57, 18)));
    on(5, std::make_unique<TJustifiedVectText2D>(-1, TPoint2D(64, 10), TPoint2D(120, 26), 8, "Vornik",
                                                 DefaultStrokeFont()));
    TRaster32 img(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            img.At(x, y) = 0xFF000000u | (std::uint32_t(x * 8) << 16) | (std::uint32_t(y * 8) << 8) | 0x80u;
    auto bmp = std::make_unique<TBitmap2D>(-1, img, TPoint2D(128, 4), TPoint2D(156, 32));
    bmp->Alpha = 1;
    on(6, std::move(bmp));
    d.SaveToFile(argv[2]);
    std::printf("%d objects\n", d.ObjectsCount());
}

// Parses a DXF file with Debian's dxflib through callbacks that only count,
// and prints the entity counts and the seconds the parse took.
#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

#include <chrono>
#include <cstdio>

namespace {

struct Counter : DL_CreationAdapter {
    long lines = 0, arcs = 0, circles = 0, polylines = 0, vertices = 0;
    void addLine(const DL_LineData&) override { ++lines; }
    void addArc(const DL_ArcData&) override { ++arcs; }
    void addCircle(const DL_CircleData&) override { ++circles; }
    void addPolyline(const DL_PolylineData&) override { ++polylines; }
    void addVertex(const DL_VertexData&) override { ++vertices; }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    auto start = std::chrono::steady_clock::now();
    Counter c;
    DL_Dxf dxf;
    if (!dxf.in(argv[1], &c)) return 1;
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("{\"LINE\": %ld, \"ARC\": %ld, \"CIRCLE\": %ld, \"polylines\": %ld, \"seconds\": %.3f}\n",
                c.lines, c.arcs, c.circles, c.polylines, s);
    return 0;
}

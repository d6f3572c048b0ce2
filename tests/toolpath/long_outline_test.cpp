// An outline of more points than one polyline holds, read from an SVG path
// and from DXF polylines: it imports as polylines that join end to end,
// chains as one closed outline and is cut as one.
#include "long_outline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "config/reporting.h"
#include "exchange/drawing_adapters.h"
#include "machining/chains.h"
#include "model/drawing.h"
#include "model/primitives.h"
#include "toolpath/laser_cut.h"

using namespace vornik;
using namespace vornik::test;

namespace {

// The three ways the outline reaches the drawing: an SVG path, a DXF lightweight polyline, or a
// DXF polyline.
enum class Format { Svg, DxfLightweight, DxfPolyline };

// One import case: Name names the test instance and is what PrintTo shows, Kind picks the import
// route, and Points is the outline's point count given to the LongOutline helpers.
struct LongOutlineCase {
    const char* Name;
    Format Kind;
    int Points;
};

// Lets gtest print a case by its name instead of by its bytes.
void PrintTo(const LongOutlineCase& c, std::ostream* os) {
    *os << c.Name;
}

// Collects the text of every importer message. Only the DXF route is given the sink, and the test
// expects it to stay empty.
struct RecordingSink : IMessageSink {
    std::vector<std::string> Texts;
    void Message(MessageKind, const std::string&, const std::string& text) override { Texts.push_back(text); }
};

class LongOutline : public ::testing::TestWithParam<LongOutlineCase> {
protected:
    // Sets the system and chain tolerances for the length of each test; the cut run below passes
    // the same values.
    ScopedTolerances tol_{{.SystemTol = 0.0001, .ChainTol = 0.01}};
};

TEST_P(LongOutline, ImportsChainsAsOneClosedOutlineAndCuts) {
    const LongOutlineCase& c = GetParam();
    TPZ_01Cmp2D drawing;
    RecordingSink sink;
    // The file's points in drawing coordinates: SVG mirrors Y.
    const double ySign = c.Kind == Format::Svg ? -1 : 1;
    if (c.Kind == Format::Svg) {
        TDrawingImport target(drawing);
        NullProgress progress;
        // The outline's numbers are millimetres, whatever the file's size would say.
        const TSvgImportResult r =
            ImportSvgText(LongOutlineSvg(c.Points), target, progress, 200, nullptr, TSvgUnits::Millimetres);
        ASSERT_FALSE(r.Failed) << r.Error;
    } else {
        TDXF2DImport dxf(LongOutlineDxf(c.Points, c.Kind == Format::DxfLightweight), "long.dxf", &sink);
        TDrawingImport target(drawing);
        dxf.ImportDrawing(target);
        ASSERT_FALSE(dxf.Failed()) << dxf.ErrorText();
        EXPECT_FALSE(dxf.Problems) << dxf.ProblemText;
    }
    // Printing the first message is only reached when there is one.
    EXPECT_TRUE(sink.Texts.empty()) << sink.Texts.front();

    // Polylines of at most 65535 points, each starting where the one before ends.
    std::vector<const TObject2D*> objects;
    std::size_t total = 0;
    const TPolyline2D* previous = nullptr;
    // Visits the imported objects in drawing order. Each must be a TPolyline2D that begins exactly
    // at the previous one's last point.
    drawing.Objects.ForEach([&](const TGraphicObject& o) {
        const auto* p = dynamic_cast<const TPolyline2D*>(&o);
        ASSERT_NE(p, nullptr) << o.ClassName();
        const TPointsSet2D& pts = p->ControlPoints;
        ASSERT_GE(pts.Count(), 2);
        if (previous) {
            const TPoint2D end = previous->ControlPoints.Get(previous->ControlPoints.Count() - 1);
            EXPECT_EQ(pts.Get(0).X, end.X);
            EXPECT_EQ(pts.Get(0).Y, end.Y);
        }
        total += static_cast<std::size_t>(pts.Count());
        previous = p;
        objects.push_back(p);
    });
    ASSERT_FALSE(objects.empty());
    // Every point once, the closing point again, and the shared joints.
    EXPECT_EQ(total - (objects.size() - 1), static_cast<std::size_t>(c.Points) + 1);
    // A polyline of 65535 points adds 65534 new ones, so the count is ceil(Points / 65534): 2 for
    // 100000 and 16 for 1000000.
    EXPECT_EQ(objects.size(), (static_cast<std::size_t>(c.Points) + 65533) / 65534);

    TListaCatene chains;
    TGestioneID ids;
    // All polylines must chain into one closed chain of Points + 1 vertices that starts at the
    // outline's first point.
    ChainAll(TChainSource{objects}, false, chains, ids);
    ASSERT_EQ(chains.Count(), 1);
    const TCatena& chain = chains.Chains[0];
    EXPECT_TRUE(chain.Closed);
    EXPECT_EQ(chain.Count(), c.Points + 1);
    double x0, y0;
    LongOutlinePoint(c.Points, 0, x0, y0);
    EXPECT_NEAR(chain.Vertices[0].Point.X, x0, 1e-9);
    EXPECT_NEAR(chain.Vertices[0].Point.Y, ySign * y0, 1e-9);

    auto op = std::make_unique<TOpManagerField>(kOpLaserCut);
    op->Chains.Chains.push_back(chain);
    // Cuts the chain with CompSide 0 and one finishing pass. The path must start at the outline's
    // first point and have every vertex within 1e-6 of the radius LongOutlineRadius about the
    // origin.
    op->Params->CompSide = 0;
    op->Params->FinishCount = 1;
    NullProgress progress;
    ASSERT_TRUE(TLaserCut(*op, progress, 0.0001, 0.01).Run().Ok);
    ASSERT_EQ(op->Toolpath.size(), 1u);
    const TCurvaNci3d& path = op->Toolpath[0];
    EXPECT_TRUE(path.Closed);
    ASSERT_GT(path.Count(), 2);
    EXPECT_NEAR(path.Vertices.front().Point.X, x0, 1e-9);
    EXPECT_NEAR(path.Vertices.front().Point.Y, ySign * y0, 1e-9);
    const double r = LongOutlineRadius(c.Points);
    for (const TAVertice3d& v : path.Vertices) ASSERT_NEAR(std::hypot(v.Point.X, v.Point.Y), r, 1e-6);
}

// Each import route with 100000 points (2 polylines) and with 1000000 points (16 polylines).
INSTANTIATE_TEST_SUITE_P(
    Cases, LongOutline,
    ::testing::Values(LongOutlineCase{"SvgPathOf100k", Format::Svg, 100000},
                      LongOutlineCase{"SvgPathOf1M", Format::Svg, 1000000},
                      LongOutlineCase{"DxfLwPolylineOf100k", Format::DxfLightweight, 100000},
                      LongOutlineCase{"DxfLwPolylineOf1M", Format::DxfLightweight, 1000000},
                      LongOutlineCase{"DxfPolylineOf100k", Format::DxfPolyline, 100000},
                      LongOutlineCase{"DxfPolylineOf1M", Format::DxfPolyline, 1000000}),
    [](const auto& p) { return std::string(p.param.Name); });

}  // namespace

/*
 * Exercises the information pages of drawing objects. EntityPage lists an object's values as rows,
 * CheckEntityPage judges an edited page without touching the object, and ApplyEntityPage writes
 * the page back; both answer with an empty key when they accept and a message key when they
 * refuse. The Edit helper runs every edit through the check and then the apply, and demands the
 * same answer from both. A parameterised suite covers circles, lines, polylines, arcs, frames and
 * a transformed line. Further tests cover bitmaps, very long polylines, a page taken from another
 * shape, and the read-only two-point and live pages.
 */
#include "drafting/entity_info.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include "geometry/matrix.h"
#include "model/bitmap_object.h"
#include "model/primitives.h"

using namespace vornik;

namespace {

// Changes row `row`, value `index`, of the object's own page and applies it.
std::string Edit(TGraphicObject& o, int row, int index, double value) {
    // Starting from the object's own page means only the one value differs. at() throws on a row
    // or index the page does not have, so a bad case fails instead of writing out of bounds.
    TInfoPage page = EntityPage(o);
    page.Rows.at(row).Values.at(index) = value;
    // The check alone answers as the edit will, and changes nothing.
    const std::vector<double> before = EntityPage(o).Rows.at(row).Values;
    const std::string check = CheckEntityPage(o, page);
    // Comparing the row with a copy taken before the check shows that the check mutated nothing.
    EXPECT_EQ(EntityPage(o).Rows.at(row).Values, before);
    const std::string applied = ApplyEntityPage(o, page);
    // Check and apply must refuse with the same key, so a caller can validate a page first and
    // rely on apply agreeing.
    EXPECT_EQ(check, applied);
    return applied;
}

// Copies the stored control points so a before and an after state can still be compared once the
// object has changed.
std::vector<TPoint2D> Points(const TPrimitive2D& p) {
    return {p.ControlPoints.Points().begin(), p.ControlPoints.Points().end()};
}

}  // namespace

struct EditCase {
    const char* name;
    // Each case builds a fresh object, so an applied edit never leaks into another case.
    std::function<std::unique_ptr<TPrimitive2D>()> make;
    int row, index;
    double value;
    const char* refusal;                             // "" accepted
    std::function<void(const TPrimitive2D&)> check;  // after an accepted edit
};

class EntityEdit : public ::testing::TestWithParam<EditCase> {};

TEST_P(EntityEdit, AppliesOrRefusesLeavingTheObjectAsItWas) {
    const EditCase& c = GetParam();
    std::unique_ptr<TPrimitive2D> o = c.make();
    const std::vector<TPoint2D> before = Points(*o);
    EXPECT_EQ(Edit(*o, c.row, c.index, c.value), c.refusal);
    // A non-empty refusal key means the edit was refused, and then every control point must be
    // exactly as before; otherwise the case's own check inspects the result.
    if (*c.refusal)
        EXPECT_EQ(Points(*o), before);
    else
        c.check(*o);
}

// Centre (10, 10) with its radius point at (15, 10) gives a radius of 5, which the live page
// reports in row 1.
const auto kCircle = [] { return std::make_unique<TCerchio2D>(1, Point2D(10, 10), Point2D(15, 10)); };
const auto kLine = [] { return std::make_unique<TLine2D>(1, Point2D(0, 0), Point2D(10, 0)); };
const auto kPolyline = [] {
    auto p = std::make_unique<TPolyline2D>(1);
    for (TPoint2D q : {Point2D(0, 0), Point2D(10, 0), Point2D(10, 10)}) p->ControlPoints.Add(q);
    return p;
};
// Centre (0, 0), radius 10, from angle 0 to π/2: a quarter arc, whose page shows 90 in degrees.
const auto kArc = [] { return std::make_unique<TArco2D>(1, Point2D(0, 0), Point2D(10, 0), 0.0, M_PI / 2); };
// Corners (0, 0) and (20, 10), so the live page shows width 20 and height 10.
const auto kFrame = [] { return std::make_unique<TFrame2D>(1, Point2D(0, 0), Point2D(20, 10)); };
// A line drawn at the origin and moved by its model transformation.
const auto kMovedLine = [] {
    auto l = std::make_unique<TLine2D>(1, Point2D(0, 0), Point2D(10, 0));
    // Translated by (100, 50), so its stored start (0, 0) is shown as (100, 50) on its page.
    l->SetModelTransform(TMatrix4().Translation(100, 50, 0));
    return l;
};
// A NaN typed into any row is refused with 1492, the same key as a page from another shape.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Cases, EntityEdit,
    ::testing::Values(
        EditCase{"CircleRadius", kCircle, 1, 0, 2.5, "",
                 [](const TPrimitive2D& o) {
                     EXPECT_EQ(o.ControlPoints.Get(0), Point2D(10, 10));
                     // A radius of 2.5 keeps the centre and moves the radius point along its
                     // direction: 10 + 2.5 gives (12.5, 10).
                     EXPECT_EQ(o.ControlPoints.Get(1), Point2D(12.5, 10));
                 }},
        EditCase{"CircleCentreMovesTheRadiusPoint", kCircle, 0, 1, 20, "",
                 [](const TPrimitive2D& o) { EXPECT_EQ(o.ControlPoints.Get(1), Point2D(15, 20)); }},
        EditCase{"CircleRadiusZero", kCircle, 1, 0, 0, "1490", {}},
        EditCase{"CircleRadiusNegative", kCircle, 1, 0, -3, "1490", {}},
        EditCase{"NotANumber", kCircle, 0, 0, kNaN, "1492", {}},
        EditCase{"LineEnd", kLine, 1, 1, 5, "",
                 [](const TPrimitive2D& o) { EXPECT_EQ(o.ControlPoints.Get(1), Point2D(10, 5)); }},
        EditCase{"LineOfNoLength", kLine, 1, 0, 0, "1491", {}},
        EditCase{"PolylineVertex", kPolyline, 2, 0, 30, "",
                 [](const TPrimitive2D& o) {
                     // Row 2 is the third vertex; setting its X to 30 moves it to (30, 10), while
                     // its neighbour at (10, 0) stays where it was.
                     EXPECT_EQ(o.ControlPoints.Get(2), Point2D(30, 10));
                     EXPECT_EQ(o.ControlPoints.Get(1), Point2D(10, 0));
                 }},
        EditCase{"PolylineVertexOntoItsNeighbour", kPolyline, 1, 1, 10, "1491", {}},
        EditCase{"ArcStartAngle", kArc, 2, 0, 30, "",
                 [](const TPrimitive2D& o) {
                     const TArcGeometry g = static_cast<const TArco2D&>(o).GetArcGeometry();
                     // The typed 30 is in degrees and is stored as π/6 radians; the end angle and
                     // the radius are untouched.
                     EXPECT_NEAR(g.StartAngle, M_PI / 6, 1e-12);
                     EXPECT_NEAR(g.EndAngle, M_PI / 2, 1e-12);
                     EXPECT_NEAR(g.R, 10, 1e-12);
                 }},
        EditCase{"ArcRadius", kArc, 1, 0, 4, "",
                 [](const TPrimitive2D& o) {
                     EXPECT_NEAR(static_cast<const TArco2D&>(o).GetArcGeometry().R, 4, 1e-12);
                 }},
        EditCase{"ArcRadiusZero", kArc, 1, 0, 0, "1490", {}},
        EditCase{"RectangleOfNoWidth", kFrame, 1, 0, 0, "1490", {}},
        EditCase{"MovedLineTakesDrawingCoordinates", kMovedLine, 1, 0, 120, "",
                 [](const TPrimitive2D& o) {
                     // Stored in the line's own coordinates, shown where it is drawn.
                     EXPECT_EQ(o.ControlPoints.Get(1), Point2D(20, 0));
                     // The typed 120 is a drawing coordinate, so 120 − 100 = 20 is stored, and the
                     // page reads back 120.
                     EXPECT_EQ(EntityPage(o).Rows[1].Values, (std::vector<double>{120, 50}));
                 }}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(EntityInfo, PagesByClass) {
    // The moved line's first row shows its start after the translation.
    EXPECT_EQ(EntityPage(*kMovedLine()).Rows[0].Values, (std::vector<double>{100, 50}));
    const TInfoPage arc = EntityPage(*kArc());
    EXPECT_EQ(arc.CaptionKey, "1500");
    ASSERT_EQ(arc.Rows.size(), 4u);
    EXPECT_NEAR(arc.Rows[3].Values[0], 90, 1e-12);
    // Row 3 is marked as an angle, and its 90 is in degrees.
    EXPECT_TRUE(arc.Rows[3].Angle);
    // A rectangle is a frame, not a line.
    EXPECT_EQ(EntityPage(*kFrame()).CaptionKey, "1300");

    // A 40 by 20 raster placed over (0, 0) to (4, 2). The page reports the pixel sizes 40 and 20,
    // not the placed size, and those rows cannot be edited.
    TBitmap2D picture(1, TRaster32(40, 20), Point2D(0, 0), Point2D(4, 2));
    const TInfoPage p = EntityPage(picture);
    EXPECT_EQ(p.CaptionKey, "1800");
    EXPECT_EQ(p.Rows[2].Values[0], 40);
    EXPECT_EQ(p.Rows[3].Values[0], 20);
    EXPECT_FALSE(p.Rows[2].Editable);
    EXPECT_EQ(p.Rows[4].Values[0], 50);  // opacity in percent
    // Opacity is limited, not refused.
    EXPECT_EQ(Edit(picture, 4, 0, 150), "");
    // 150 percent is clamped to full opacity, 1.0.
    EXPECT_FLOAT_EQ(picture.Alpha, 1.0f);
    EXPECT_EQ(Edit(picture, 4, 0, 0), "");
    // 0 percent is raised to the lowest opacity, 0.01, rather than refused.
    EXPECT_FLOAT_EQ(picture.Alpha, 0.01f);
}

TEST(EntityInfo, LongPolylinesShowTheirFirstVerticesAndKeepTheRest) {
    TPolyline2D p(1);
    // Each vertex i lies at (i, i % 2), so the vertices past the end of the page can be checked
    // afterwards.
    for (int i = 0; i < TInfoPage::kMaxVertexRows + 500; ++i) p.ControlPoints.Add(Point2D(i, i % 2));
    TInfoPage page = EntityPage(p);
    // The page holds only the first kMaxVertexRows vertices; row 4 carries the one-based title
    // suffix 5.
    ASSERT_EQ(page.Rows.size(), static_cast<std::size_t>(TInfoPage::kMaxVertexRows));
    EXPECT_EQ(page.Rows[4].TitleSuffix, " 5");
    page.Rows[0].Values = {-1, -1};
    // Applying the short page changes only the vertices it lists; the 500 beyond it keep their
    // count and their positions.
    EXPECT_EQ(ApplyEntityPage(p, page), "");
    EXPECT_EQ(p.ControlPoints.Get(0), Point2D(-1, -1));
    EXPECT_EQ(p.ControlPoints.Count(), TInfoPage::kMaxVertexRows + 500);
    EXPECT_EQ(p.ControlPoints.Get(TInfoPage::kMaxVertexRows + 10),
              Point2D(TInfoPage::kMaxVertexRows + 10, 0));
}

TEST(EntityInfo, AnEditedPageOfAnotherShapeIsRefused) {
    auto line = kLine();
    TInfoPage page = EntityPage(*kCircle());
    // A circle's page does not fit a line, so it is refused with 1492 and the line keeps its end.
    EXPECT_EQ(ApplyEntityPage(*line, page), "1492");
    EXPECT_EQ(line->ControlPoints.Get(1), Point2D(10, 0));
}

TEST(EntityInfo, TwoPointsAndLivePages) {
    // From (1, 1) to (4, 5): row 2 is the difference (3, 4), row 3 the distance 5, and row 4 the
    // direction atan2(4, 3), about 53.13 degrees. This page cannot be edited.
    const TInfoPage d = TwoPointsPage("2200", Point2D(1, 1), Point2D(4, 5));
    ASSERT_EQ(d.Rows.size(), 5u);
    EXPECT_EQ(d.Rows[2].Values, (std::vector<double>{3, 4}));
    EXPECT_DOUBLE_EQ(d.Rows[3].Values[0], 5);
    EXPECT_NEAR(d.Rows[4].Values[0], 53.130102354, 1e-8);
    EXPECT_FALSE(d.Editable());
    // The same point twice: no angle to speak of, and no failure.
    EXPECT_EQ(TwoPointsPage("2200", Point2D(1, 1), Point2D(1, 1)).Rows[4].Values[0], 0);

    // Live pages describe a shape while it is being drawn: a frame's width and height, a line's
    // length, a circle's radius. A point has no live page, which shows as an empty caption key.
    const TInfoPage rect = LivePage(*kFrame());
    EXPECT_EQ(rect.CaptionKey, "1300");
    EXPECT_EQ(rect.Rows[2].Values[0], 20);
    EXPECT_EQ(rect.Rows[3].Values[0], 10);
    EXPECT_EQ(LivePage(*kLine()).Rows[3].Values[0], 10);
    EXPECT_EQ(LivePage(*kCircle()).Rows[1].Values[0], 5);
    EXPECT_TRUE(LivePage(TPunto2D(1, Point2D(0, 0))).CaptionKey.empty());
}

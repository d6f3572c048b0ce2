/*
 * Tests of chain building. A small Drawing owns objects in drawing order and hands them out as a
 * TChainSource, and ChainAll, ChainFromObject, ChainSelection and ChainAllPoints run over it under
 * fixed tolerances. The cases cover the join window, branch choice, the direction of closed
 * chains, arcs and circles, moved arc control points, layers and visibility. TChainLinker is
 * checked against LinkByScan, a plain list scan that states the linking rule directly, over random
 * end points. Later tests cover editing and copying TListaCatene and spacing points along a curve.
 */
#include "machining/chains.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>

#include "../support/geometry_asserts.h"

namespace vornik {
namespace {

// A drawing as the chain functions see it: owned objects in drawing order.
struct Drawing {
    // Owned keeps the objects alive. Objects holds the same pointers in insertion order and is
    // what Source passes on.
    std::vector<std::unique_ptr<TObject2D>> Owned;
    std::vector<const TObject2D*> Objects;
    // Ids start at 1 and rise by one with each Add.
    std::int32_t NextId = 1;

    template <typename T, typename... A>
    T* Add(std::uint8_t layer, A&&... args) {
        // The next id is always the first constructor argument, so every T must take an id ahead
        // of its own arguments.
        auto o = std::make_unique<T>(NextId++, std::forward<A>(args)...);
        o->Layer = layer;
        // The raw pointer is taken before the move, because the move empties o. The object itself
        // does not move, so the pointer kept in Objects stays valid.
        T* raw = o.get();
        Objects.push_back(raw);
        Owned.push_back(std::move(o));
        return raw;
    }
    TLine2D* Line(double x1, double y1, double x2, double y2, std::uint8_t layer = 0) {
        return Add<TLine2D>(layer, Point2D(x1, y1), Point2D(x2, y2));
    }
    // Only the object list is given; every other TChainSource member keeps its default, which a
    // test later edits.
    TChainSource Source() const { return {Objects}; }
};

// Each call starts a fresh id counter, so the chain ids of every call begin anew.
TListaCatene ChainAllOf(const Drawing& d, bool layerPriority = false) {
    TListaCatene list;
    TGestioneID ids;
    ChainAll(d.Source(), layerPriority, list, ids);
    return list;
}

class ChainTest : public ::testing::Test {
protected:
    ScopedTolerances tol_{{.SystemTol = 0.0001, .ChainTol = 0.01}};
};

// The first line ends at (0, 0) and the second starts at (Dx, Dy); Chains is the expected chain
// count, 1 when the two join.
struct WindowCase {
    std::string Name;
    double Dx, Dy;
    std::size_t Chains;
};
class ChainWindow : public ChainTest, public ::testing::WithParamInterface<WindowCase> {};
TEST_P(ChainWindow, JoinsWithinTheSquare) {
    const WindowCase& w = GetParam();
    Drawing d;
    d.Line(-10, 0, 0, 0);
    d.Line(w.Dx, w.Dy, 10, 5);
    EXPECT_EQ(ChainAllOf(d).Chains.size(), w.Chains);
}
// The window is a square, not a circle. (0.0085, 0.0085) lies about 0.012 from the end, beyond
// ChainTol, yet joins because each axis is within 0.01. Exactly 0.01 still joins, while 0.0101 or
// 0.0102 on a single axis splits the lines.
INSTANTIATE_TEST_SUITE_P(Linking, ChainWindow,
                         ::testing::Values(WindowCase{"DiagonalBeyondTolInsideSquare", 0.0085, 0.0085, 1},
                                           WindowCase{"ExactlyChainTol", 0.01, 0, 1},
                                           WindowCase{"JustOutside", 0.0101, 0, 2},
                                           WindowCase{"OutsideInY", 0, -0.0102, 2}),
                         [](const ::testing::TestParamInfo<WindowCase>& p) { return p.param.Name; });

TEST_F(ChainTest, TJunctionTakesTheFirstBranchInDrawingOrder) {
    Drawing d;
    d.Line(0, 0, 10, 0);
    d.Line(10, 0, 10, 10);  // first branch
    d.Line(10, 0, 20, 0);
    // Two lines start at (10, 0). The one earlier in drawing order, going up, extends the first
    // chain to three vertices, and the line to (20, 0) is left as a two-vertex chain of its own.
    TListaCatene list = ChainAllOf(d);
    ASSERT_EQ(list.Count(), 2);
    ASSERT_EQ(list.Chains[0].Count(), 3);
    EXPECT_PT_NEAR(list.Chains[0].Vertices[2].Point, TPlanePoint({10, 10}), 0);
    EXPECT_EQ(list.Chains[1].Count(), 2);
    EXPECT_EQ(list.OpenCount(), 2);
}

TEST_F(ChainTest, ClockwisePolylineBecomesCounterClockwiseOpenOneStays) {
    const std::vector<TPoint2D> cw{Point2D(0, 0), Point2D(0, 10), Point2D(10, 10), Point2D(10, 0),
                                   Point2D(0, 0)};
    Drawing d;
    d.Add<TPolyline2D>(0, std::span<const TPoint2D>(cw));
    // The polyline's points run clockwise, going up first. As a closed chain it is turned so that
    // (10, 0) comes second, with a negative SignedArea, the sign this code gives counter-clockwise
    // curves. Reversed stays false after that turn.
    TListaCatene closed = ChainAllOf(d);
    ASSERT_EQ(closed.Count(), 1);
    EXPECT_TRUE(closed.Chains[0].Closed);
    EXPECT_LT(closed.Chains[0].SignedArea(), 0);
    EXPECT_FALSE(closed.Chains[0].Reversed);
    EXPECT_PT_NEAR(closed.Chains[0].Vertices[1].Point, TPlanePoint({10, 0}), 0);

    Drawing open;
    // Only the first four points are used, so the chain is open and keeps the drawn order, with
    // (0, 10) second.
    open.Add<TPolyline2D>(0, std::span<const TPoint2D>(cw.data(), 4));
    TListaCatene o = ChainAllOf(open);
    ASSERT_EQ(o.Count(), 1);
    EXPECT_FALSE(o.Chains[0].Closed);
    EXPECT_PT_NEAR(o.Chains[0].Vertices[1].Point, TPlanePoint({0, 10}), 0);
}

TEST_F(ChainTest, SeedIsFlippedOnceAndExtendedFromItsStart) {
    Drawing d;
    TLine2D* seed = d.Line(0, 0, 10, 0);
    d.Line(-5, 5, 0, 0);
    d.Line(50, 50, 60, 60);  // unconnected: not part of the chain
    TListaCatene list;
    TGestioneID ids;
    // Nothing meets the seed's end at (10, 0), so the seed is flipped and the chain grows from its
    // drawn start (0, 0). The second line ends there and is swapped so that it runs out to (-5,
    // 5).
    ASSERT_TRUE(ChainFromObject(*seed, d.Source(), list, ids));
    ASSERT_EQ(list.Count(), 1);
    const TCatena& c = list.Chains[0];
    ASSERT_EQ(c.Count(), 3);
    EXPECT_PT_NEAR(c.Vertices[0].Point, TPlanePoint({10, 0}), 0);
    EXPECT_PT_NEAR(c.Vertices[1].Point, TPlanePoint({0, 0}), 0);
    EXPECT_PT_NEAR(c.Vertices[2].Point, TPlanePoint({-5, 5}), 0);
    EXPECT_EQ(c.Id, 1);
}

TEST_F(ChainTest, LoneSeedKeepsItsDirection) {
    Drawing d;
    TLine2D* seed = d.Line(0, 0, 10, 0);
    TListaCatene list;
    TGestioneID ids;
    // Nothing joins at either end, so the chain keeps the drawn direction and starts at (0, 0).
    ASSERT_TRUE(ChainFromObject(*seed, d.Source(), list, ids));
    EXPECT_PT_NEAR(list.Chains[0].Vertices[0].Point, TPlanePoint({0, 0}), 0);
}

TEST_F(ChainTest, PickedObjectThatCannotBeChained) {
    Drawing d;
    TPunto2D* p = d.Add<TPunto2D>(0, Point2D(1, 1));
    TListaCatene list;
    TGestioneID ids;
    // A point object gives no chain link, so the call returns false and the list stays empty.
    EXPECT_FALSE(ChainFromObject(*p, d.Source(), list, ids));
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(ChainTest, CircleIsTwoCounterClockwiseHalfArcs) {
    Drawing d;
    // The centre is (5, 5) and the circle passes through (5, 8), so the radius is 3. The chain
    // starts at (8, 5), the point at angle 0, and passes (2, 5) halfway; its area of -9π is -πr²
    // with the counter-clockwise sign.
    d.Add<TCerchio2D>(0, Point2D(5, 5), Point2D(5, 8));
    TListaCatene list = ChainAllOf(d);
    ASSERT_EQ(list.Count(), 1);
    const TCatena& c = list.Chains[0];
    ASSERT_EQ(c.Count(), 3);
    EXPECT_TRUE(c.Closed);
    EXPECT_PT_NEAR(c.Vertices[0].Point, TPlanePoint({8, 5}), 1e-12);
    EXPECT_PT_NEAR(c.Vertices[1].Point, TPlanePoint({2, 5}), 1e-12);
    EXPECT_EQ(c.Vertices[1].Kind, kArcCCW);
    EXPECT_EQ(c.Vertices[2].Kind, kArcCCW);
    EXPECT_NEAR(c.SignedArea(), -9 * kPi, 1e-9);
}

TEST_F(ChainTest, ArcsJoinLinesInEitherDirection) {
    Drawing d;
    // Upper half circle about (0, 0) from (5, 0) to (-5, 0), closed by a line.
    d.Add<TArco2D>(0, Point2D(0, 0), Point2D(5, 0), 0.0, kPi);
    // The arc runs counter-clockwise from angle 0 to π over the top. Its end (-5, 0) meets the
    // line's end, so the line is swapped to run back to (5, 0), and the half disc has area 25π/2.
    d.Line(5, 0, -5, 0);
    TListaCatene list = ChainAllOf(d);
    ASSERT_EQ(list.Count(), 1);
    const TCatena& c = list.Chains[0];
    EXPECT_TRUE(c.Closed);
    EXPECT_NEAR(c.SignedArea(), -12.5 * kPi, 1e-9);  // made counter-clockwise
    EXPECT_EQ(c.Vertices[1].Kind, kArcCCW);
}

TEST_F(ChainTest, FullArcGivesTwoHalves) {
    Drawing d;
    // Equal start and end angles give a full circle, split into halves at (2, 0) and (-2, 0).
    d.Add<TArco2D>(0, Point2D(0, 0), Point2D(2, 0), 0.0, 0.0);
    TListaCatene list = ChainAllOf(d);
    ASSERT_EQ(list.Chains[0].Count(), 3);
    EXPECT_PT_NEAR(list.Chains[0].Vertices[1].Point, TPlanePoint({-2, 0}), 1e-12);
    EXPECT_NEAR(list.Chains[0].SignedArea(), -4 * kPi, 1e-9);
}

// An arc of radius 10 about the origin from (10, 0) to (0, 10) whose start or
// end control point was moved (as move node does) without changing the drawn
// arc, or changing only its angle: the chain runs between the points of the
// circle at the arc's angles, whatever the control points' distance.
struct MovedArcEndCase {
    std::string Name;
    // Passed to SetDirection before the control point is moved.
    std::uint8_t Direction;
    int ControlPoint;  // 2 start, 3 end
    TPoint2D MovedTo;
    double ShiftX;  // a translation as model transformation
    // Expected chain ends.
    TPlanePoint Start, End;
};
// Prints the case by its name in gtest messages.
void PrintTo(const MovedArcEndCase& c, std::ostream* os) {
    *os << c.Name;
}
class MovedArcEnd : public ChainTest, public ::testing::WithParamInterface<MovedArcEndCase> {};
TEST_P(MovedArcEnd, ChainRunsBetweenThePointsOnTheCircle) {
    const MovedArcEndCase& m = GetParam();
    Drawing d;
    TArco2D* arc = d.Add<TArco2D>(0, Point2D(0, 0), Point2D(10, 0), 0.0, kPi / 2);
    arc->SetDirection(m.Direction);
    arc->ControlPoints.SetPoint(m.ControlPoint, m.MovedTo);
    if (m.ShiftX != 0) {
        TMatrix4 t;
        t.Translation(m.ShiftX, 0, 0);
        arc->SetModelTransform(t);
    }
    // The single link is checked first, then the same arc through ChainAll.
    const std::optional<TEntXCatena> link = MakeChainLink(*arc);
    ASSERT_TRUE(link);
    EXPECT_PT_NEAR(PlanePoint(link->StartPoint), m.Start, 1e-9);
    EXPECT_PT_NEAR(PlanePoint(link->EndPoint), m.End, 1e-9);
    TListaCatene list = ChainAllOf(d);
    ASSERT_EQ(list.Count(), 1);
    const TCatena& c = list.Chains[0];
    ASSERT_EQ(c.Count(), 2);
    EXPECT_PT_NEAR(c.Vertices[0].Point, m.Start, 1e-9);
    EXPECT_PT_NEAR(c.Vertices[1].Point, m.End, 1e-9);
    // The arc's centre follows the model translation to (ShiftX, 0).
    EXPECT_PT_NEAR(c.Vertices[1].Center, TPlanePoint({m.ShiftX, 0}), 1e-12);
}
// Moving a control point along its own radius, inward or outward, leaves the ends at (10, 0) and
// (0, 10). Moving it to (20, 20) sets the start angle to π/4, so the start is 10·√0.5 on each
// axis; the clockwise case at (20, -20) gives -π/4. A shift of 100 in x moves both ends by 100.
INSTANTIATE_TEST_SUITE_P(
    Cases, MovedArcEnd,
    ::testing::Values(
        MovedArcEndCase{"StartMovedOutward", kArcCounterClockwise, 2, Point2D(20, 0), 0, {10, 0}, {0, 10}},
        MovedArcEndCase{"StartMovedInward", kArcCounterClockwise, 2, Point2D(3, 0), 0, {10, 0}, {0, 10}},
        MovedArcEndCase{"EndMovedOutward", kArcCounterClockwise, 3, Point2D(0, 25), 0, {10, 0}, {0, 10}},
        MovedArcEndCase{"StartMovedToAnotherAngle",
                        kArcCounterClockwise,
                        2,
                        Point2D(20, 20),
                        0,
                        {10 * std::sqrt(0.5), 10 * std::sqrt(0.5)},
                        {0, 10}},
        MovedArcEndCase{"ClockwiseStartMovedOutward", kArcClockwise, 2, Point2D(20, 0), 0, {10, 0}, {0, 10}},
        MovedArcEndCase{"ClockwiseStartMovedToAnotherAngle",
                        kArcClockwise,
                        2,
                        Point2D(20, -20),
                        0,
                        {10 * std::sqrt(0.5), -10 * std::sqrt(0.5)},
                        {0, 10}},
        MovedArcEndCase{"StartMovedOutwardUnderATranslation",
                        kArcCounterClockwise,
                        2,
                        Point2D(20, 0),
                        100,
                        {110, 0},
                        {100, 10}}),
    [](const auto& p) { return p.param.Name; });

TEST_F(ChainTest, SectorWithAMovedArcStartIsOneClosedChain) {
    Drawing d;
    TArco2D* arc = d.Add<TArco2D>(0, Point2D(0, 0), Point2D(10, 0), 0.0, kPi / 2);
    arc->ControlPoints.SetPoint(2, Point2D(25, 0));
    d.Line(0, 10, 0, 0);
    d.Line(0, 0, 10, 0);
    // The start control point lies at (25, 0), yet the chain end stays at (10, 0) on the circle,
    // so the two radii close the sector. Its area of -25π is a quarter of 100π.
    TListaCatene list = ChainAllOf(d);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_TRUE(list.Chains[0].Closed);
    EXPECT_NEAR(list.Chains[0].SignedArea(), -25 * kPi, 1e-9);
}

TEST_F(ChainTest, LayerPriorityKeepsLayersApart) {
    Drawing d;
    d.Line(0, 0, 10, 0, 3);
    d.Line(10, 10, 0, 10, 5);
    d.Line(10, 0, 10, 10, 3);
    d.Line(0, 10, 0, 0, 5);
    // This is the same square as in the drawing test, here chained through ChainAll directly.
    TListaCatene with = ChainAllOf(d, true);
    ASSERT_EQ(with.Count(), 2);
    EXPECT_EQ(with.OpenCount(), 2);
    EXPECT_PT_NEAR(with.Chains[0].Vertices[0].Point, TPlanePoint({0, 0}), 0);  // layer 3 first
    TListaCatene without = ChainAllOf(d, false);
    ASSERT_EQ(without.Count(), 1);
    EXPECT_TRUE(without.Chains[0].Closed);
}

TEST_F(ChainTest, HiddenObjectsAndLayersAreLeftOut) {
    Drawing d;
    d.Line(0, 0, 1, 0)->Visible = false;
    d.Line(0, 0, 1, 1, 7);
    d.Line(5, 5, 6, 6);
    // The first line is hidden itself, and the second sits on layer 7, which is cleared from
    // VisibleLayers. Only the line from (5, 5) is left.
    TChainSource src = d.Source();
    src.VisibleLayers.reset(7);
    TListaCatene list;
    TGestioneID ids;
    ChainAll(src, false, list, ids);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_PT_NEAR(list.Chains[0].Vertices[0].Point, TPlanePoint({5, 5}), 0);
}

TEST_F(ChainTest, SelectionChainsEveryObjectOnce) {
    Drawing d;
    d.Line(0, 0, 1, 0);
    d.Line(5, 5, 6, 6);
    d.Line(1, 0, 2, 0);
    d.Add<TPunto2D>(0, Point2D(3, 3));
    TListaCatene list;
    TGestioneID ids;
    // ChainSelection takes the object list itself. The first and third lines join into a
    // three-vertex chain numbered 1, the lone diagonal is chain 2, and the point gives no chain.
    ChainSelection(d.Objects, list, ids);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Chains[0].Count(), 3);
    EXPECT_EQ(list.Chains[0].Id, 1);
    EXPECT_EQ(list.Chains[1].Id, 2);
}

TEST_F(ChainTest, PolygonAndFrameAreClosed) {
    const std::vector<TPoint2D> tri{Point2D(0, 0), Point2D(4, 0), Point2D(0, 3)};
    Drawing d;
    d.Add<TPolygon2D>(0, std::span<const TPoint2D>(tri));
    d.Add<TFrame2D>(0, Point2D(10, 10), Point2D(12, 13));
    // The 4 by 3 triangle has area 6, given negative as counter-clockwise. The 2 by 3 frame also
    // has area 6, and it has five vertices: four corners plus the closing point.
    TListaCatene list = ChainAllOf(d);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_TRUE(list.Chains[0].Closed);
    EXPECT_NEAR(list.Chains[0].SignedArea(), -6, 1e-12);
    EXPECT_TRUE(list.Chains[1].Closed);
    EXPECT_EQ(list.Chains[1].Count(), 5);
    EXPECT_NEAR(list.Chains[1].SignedArea(), -6, 1e-12);
}

TEST_F(ChainTest, PointChainCollectsPointsAndCentres) {
    Drawing d;
    d.Add<TPunto2D>(0, Point2D(1, 1));
    d.Line(0, 0, 5, 5);
    d.Add<TCerchio2D>(0, Point2D(7, 7), Point2D(8, 7));
    TGestioneID ids;
    // Only the point (1, 1) and the circle's centre (7, 7) are collected; the line adds no vertex.
    std::optional<TCatena> c = ChainAllPoints(d.Source(), ids);
    ASSERT_TRUE(c);
    ASSERT_EQ(c->Count(), 2);
    EXPECT_PT_NEAR(c->Vertices[1].Point, TPlanePoint({7, 7}), 0);
}

// ---- the indexed linker against the plain list scan ----

// The linking as a scan of the list: candidates after the current position
// in list order, the winner moved right after the current element.
std::vector<std::vector<int>> LinkByScan(TListEntXCatena list, double tol) {
    // ids follows each element through the rotations, so the result names input positions.
    std::vector<int> ids(list.size());
    for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = static_cast<int>(i);
    // This is a per-axis test, the same square window the chain functions use.
    auto match = [&](const TPoint2D& a, const TPoint2D& b) {
        return std::fabs(a.X - b.X) <= tol && std::fabs(a.Y - b.Y) <= tol;
    };
    std::vector<std::vector<int>> chains;
    while (!list.empty()) {
        std::size_t cur = 0;
        bool flipped = false;
        for (;;) {
            // The last element has nothing after it to join.
            if (cur + 1 >= list.size()) break;
            std::size_t found = 0;
            // Only positions after cur are searched, and the first matching j ends the loop. At
            // the same j, a start-point match is tried before an end-point match. found of 0 means
            // no match; it can serve as that flag because j always exceeds cur.
            for (std::size_t j = cur + 1; j < list.size() && !found; ++j) {
                if (match(list[j].StartPoint, list[cur].EndPoint)) {
                    found = j;
                } else if (match(list[j].EndPoint, list[cur].EndPoint)) {
                    // A link whose end matches is flipped in place, so that its start meets the
                    // chain.
                    std::swap(list[j].StartPoint, list[j].EndPoint);
                    list[j].Swapped = !list[j].Swapped;
                    found = j;
                }
            }
            if (found) {
                // Rotating [cur+1, found] brings the winner right after cur and shifts the skipped
                // links back by one, keeping their order.
                std::rotate(list.begin() + static_cast<std::ptrdiff_t>(cur) + 1,
                            list.begin() + static_cast<std::ptrdiff_t>(found),
                            list.begin() + static_cast<std::ptrdiff_t>(found) + 1);
                std::rotate(ids.begin() + static_cast<std::ptrdiff_t>(cur) + 1,
                            ids.begin() + static_cast<std::ptrdiff_t>(found),
                            ids.begin() + static_cast<std::ptrdiff_t>(found) + 1);
                ++cur;
                continue;
            }
            // A chain that has grown stops at its first dead end, so it is extended at one end
            // only. Only a lone first link is flipped, to try its other end.
            if (cur != 0) break;
            std::swap(list[0].StartPoint, list[0].EndPoint);
            list[0].Swapped = !list[0].Swapped;
            // A second failure flips the link back, so a lone link keeps its direction.
            if (flipped) break;
            flipped = true;
        }
        chains.emplace_back();
        for (std::size_t k = 0; k <= cur; ++k) {
            // Each entry is its input position times 2, plus 1 when swapped, so one vector
            // compares both order and direction.
            chains.back().push_back(ids[k] * 2 + (list[k].Swapped ? 1 : 0));
        }
        // The linked elements leave the front, and what remains starts the next chain.
        list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(cur) + 1);
        ids.erase(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(cur) + 1);
    }
    return chains;
}

TEST(ChainLinker, SameChainsAsTheListScan) {
    // The seed is fixed, so a failing round repeats exactly.
    std::mt19937 rng(12345);
    for (int round = 0; round < 20; ++round) {
        // End points on a coarse grid with jitter inside the window, so
        // branches, loops and near misses all occur.
        std::uniform_int_distribution<int> cell(0, 6);
        // Points from the same grid cell can differ by up to 0.024 on each axis, so some fall
        // within the 0.01 window and some just miss it.
        std::uniform_real_distribution<double> jitter(-0.012, 0.012);
        TListEntXCatena links(60);
        for (auto& l : links) {
            l.StartPoint = Point2D(cell(rng) + jitter(rng), cell(rng) + jitter(rng));
            l.EndPoint = Point2D(cell(rng) + jitter(rng), cell(rng) + jitter(rng));
        }
        const std::vector<std::vector<int>> expected = LinkByScan(links, 0.01);
        // The linker works on a copy and sets Swapped in it; LinkAll returns chains as indices
        // into work.
        TListEntXCatena work = links;
        TChainLinker linker(work, 0.01);
        std::vector<std::vector<int>> got;
        for (const std::vector<int>& chain : linker.LinkAll()) {
            got.emplace_back();
            // Encoded as in LinkByScan, so the two results compare directly.
            for (int i : chain)
                got.back().push_back(i * 2 + (work[static_cast<std::size_t>(i)].Swapped ? 1 : 0));
        }
        ASSERT_EQ(got, expected) << "round " << round;
    }
}

// ---- chain lists ----

TEST(ChainList, CopyFromPreviousOnlyWithinAFamily) {
    // CopyFromPrevious takes a previous list and two kinds and copies only when it accepts the
    // pair. A refused copy leaves the list empty.
    TListaCatene prev;
    prev.Chains.resize(2);
    prev.Chains[0].Id = 4;
    prev.Chains[0].CompCode = 41;
    prev.Chains[0].AddVertex(TAVertice({1, 1}, 0));
    prev.ReverseAll = true;
    TListaCatene laser;
    // With equal kinds, the chains are copied with their ids and CompCode, and ReverseAll comes
    // along too.
    EXPECT_TRUE(laser.CopyFromPrevious(prev, 9, 9));
    ASSERT_EQ(laser.Count(), 2);
    EXPECT_EQ(laser.Chains[0].Id, 4);
    EXPECT_EQ(laser.Chains[0].CompCode, 41);
    EXPECT_TRUE(laser.ReverseAll);
    TListaCatene pocket;
    EXPECT_FALSE(pocket.CopyFromPrevious(prev, 9, 13));  // laser pocket after laser cut
    EXPECT_EQ(pocket.Count(), 0);
    EXPECT_TRUE(pocket.CopyFromPrevious(prev, 1, 2));   // contour and pocket
    EXPECT_TRUE(pocket.CopyFromPrevious(prev, 7, 11));  // the lathe kinds
    EXPECT_FALSE(pocket.CopyFromPrevious(prev, 3, 3));  // no family
}

TEST(ChainList, DeleteMoveAndReverse) {
    TListaCatene list;
    list.Chains.resize(3);
    for (int i = 0; i < 3; ++i) list.Chains[static_cast<std::size_t>(i)].Id = i + 1;
    list.Move(0, 2);  // before the third
    EXPECT_EQ(list.Chains[0].Id, 2);
    EXPECT_EQ(list.Chains[1].Id, 1);
    // Drops id 3, the last one after the move.
    list.DeleteLast();
    EXPECT_EQ(list.Count(), 2);
    list.ToggleReverseAll();
    EXPECT_TRUE(list.ReverseAll);
    list.DeleteAll();
    EXPECT_EQ(list.Count(), 0);
    // Calling DeleteLast on an empty list must return without failing the test.
    list.DeleteLast();
}

// ---- points along a chain ----

TEST(PointsAlong, OpenLineGetsBothEnds) {
    TACurva c;
    c.AddVertex(TAVertice({0, 0}, 0));
    c.AddVertex(TAVertice({4, 0}, 0));
    c.AddVertex(TAVertice({4, 6}, 0));
    // The open path is 4 + 6 = 10 long, so three points with both ends included sit 10 / 2 = 5
    // apart. The middle point, 5 from the start, lies 1 up the second side at (4, 1).
    TPtAlongResult r = ComputePointsAlong(c, 3);
    EXPECT_DOUBLE_EQ(r.Length, 10);
    EXPECT_DOUBLE_EQ(r.Spacing, 5);
    ASSERT_EQ(r.Points.size(), 3u);
    EXPECT_PT_NEAR(r.Points[1], Point2D(4, 1), 1e-12);
    EXPECT_PT_NEAR(r.Points[2], Point2D(4, 6), 1e-12);
}

TEST(PointsAlong, ClosedCircleDropsThePointOnTheStart) {
    TACurva c;
    c.AddVertex(TAVertice({1, 0}, 0));
    c.AddVertex(TAVertice(kArcCCW, {-1, 0}, {0, 0}, 0));
    c.AddVertex(TAVertice(kArcCCW, {1, 0}, {0, 0}, 0));
    c.Closed = true;
    // The closed unit circle is 2π long. Of five points, the fifth would fall on the start and is
    // dropped, leaving four points a quarter turn apart: (1, 0), (0, 1), (-1, 0) and (0, -1).
    TPtAlongResult r = ComputePointsAlong(c, 5);
    ASSERT_EQ(r.Points.size(), 4u);
    EXPECT_PT_NEAR(r.Points[1], Point2D(0, 1), 1e-12);
    EXPECT_PT_NEAR(r.Points[3], Point2D(0, -1), 1e-12);
    // Four points come back as eight objects; the first is a circle and the second is on layer 2.
    auto objects = MakePointsAlongObjects(r.Points, true, 0.5, true, 2);
    ASSERT_EQ(objects.size(), 8u);
    EXPECT_NE(dynamic_cast<TCerchio2D*>(objects[0].get()), nullptr);
    EXPECT_EQ(objects[1]->Layer, 2);
}

TEST(PointsAlong, NothingForOnePointOrNoLength) {
    TACurva c;
    c.AddVertex(TAVertice({0, 0}, 0));
    c.AddVertex(TAVertice({0, 0}, 0));
    // One point is refused, and a curve of zero length gives no points for any count.
    EXPECT_TRUE(ComputePointsAlong(c, 1).Points.empty());
    EXPECT_TRUE(ComputePointsAlong(c, 4).Points.empty());
}

}  // namespace
}  // namespace vornik

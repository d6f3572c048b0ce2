// Picking through the whole drawing: which object a click at a point finds
// when several lie within the aperture.
#include <functional>

#include "drafting_fixture.h"
#include "model/primitives.h"

using namespace vornik;
using namespace vornik::test;

namespace {

using ObjectMaker = std::function<std::unique_ptr<TObject2D>()>;

ObjectMaker Line(double x1, double y1, double x2, double y2) {
    // Each maker builds a fresh object, so every parameterised case gets its own objects, added in
    // the order they are listed.
    return [=] { return std::make_unique<TLine2D>(-1, Point2D(x1, y1), Point2D(x2, y2)); };
}
ObjectMaker Point(double x, double y) {
    return [=] { return std::make_unique<TPunto2D>(-1, Point2D(x, y)); };
}
ObjectMaker Frame(double x1, double y1, double x2, double y2) {
    return [=] { return std::make_unique<TFrame2D>(-1, Point2D(x1, y1), Point2D(x2, y2)); };
}
ObjectMaker Rectangle(double x1, double y1, double x2, double y2) {
    return [=] { return std::make_unique<TRectangle2D>(-1, Point2D(x1, y1), Point2D(x2, y2)); };
}

// Describes one pick: the objects, the pick point, the filter and the stop flag, and the object
// and code PickObject must report.
struct PickCase {
    const char* Name;
    std::vector<ObjectMaker> Objects;  // added in this order
    TPoint2D At;
    TPickFilter Filter;
    bool StopAtFirstHit;
    int ExpectedObject;  // index in Objects, -1 for none
    int ExpectedCode;
};

// The view has 0.1 drawing units per pixel, so the 10-pixel aperture is 1 unit.
constexpr int kAperturePixels = 10;

// The line through (5, 0.3) is 0.3 from the pick point (5, 0); the other line
// starts at (5.8, 0), a control point 0.8 away.
const PickCase kPickCases[] = {
    {"ControlPointBeatsNearerOutlineAddedAfter",
     {Line(0, 0.3, 10, 0.3), Line(5.8, 0, 20, 5)},
     Point2D(5, 0),
     TPickFilter::All,
     false,
     1,
     0},
    {"ControlPointBeatsNearerOutlineAddedBefore",
     {Line(5.8, 0, 20, 5), Line(0, 0.3, 10, 0.3)},
     Point2D(5, 0),
     TPickFilter::All,
     false,
     0,
     0},
    {"OutlineBeatsInside",
     {Line(5, 5.5, 15, 5.5), Rectangle(0, 0, 20, 20)},
     Point2D(10, 5),
     TPickFilter::All,
     false,
     0,
     kPickOnObject},
    {"OutlineBeatsEnlargedBoxAlone",
     {Line(0, 0.3, 10, 0.3), Frame(0, -5, 10, 5)},
     Point2D(5, 0),
     TPickFilter::All,
     false,
     0,
     kPickOnObject},
    {"NearerOfTwoOutlines",
     {Line(0, 0.2, 10, 0.2), Line(0, 0.5, 10, 0.5)},
     Point2D(5, 0),
     TPickFilter::All,
     false,
     0,
     kPickOnObject},
    {"IdenticalObjectsTheLaterWins",
     {Line(0, 0, 10, 0), Line(0, 0, 10, 0)},
     Point2D(5, 0.2),
     TPickFilter::All,
     false,
     1,
     kPickOnObject},
    {"IdenticalControlPointsTheLaterWins",
     {Point(5, 0.4), Point(5, 0.4)},
     Point2D(5, 0),
     TPickFilter::All,
     false,
     1,
     0},
    {"StopAtFirstHitTakesTheEarlierOfIdenticals",
     {Line(0, 0, 10, 0), Line(0, 0, 10, 0)},
     Point2D(5, 0.2),
     TPickFilter::All,
     true,
     0,
     kPickOnObject},
    {"StopAtFirstHitSkipsBoxOnlyAndStopsBeforeABetterHit",
     {Frame(0, -5, 10, 5), Line(0, 0.2, 10, 0.2), Line(5.5, 0, 20, 5)},
     Point2D(5, 0),
     TPickFilter::All,
     true,
     1,
     kPickOnObject},
    {"WithoutStopTheBetterHitLaterWins",
     {Frame(0, -5, 10, 5), Line(0, 0.2, 10, 0.2), Line(5.5, 0, 20, 5)},
     Point2D(5, 0),
     TPickFilter::All,
     false,
     2,
     0},
    {"NearerLineEndBeatsAPoint",
     {Line(5.2, 0, 15, 0), Point(5, 0.5)},
     Point2D(5, 0),
     TPickFilter::All,
     false,
     0,
     0},
    {"PointFilterSkipsTheNearerLine",
     {Line(5.2, 0, 15, 0), Point(5, 0.5)},
     Point2D(5, 0),
     TPickFilter::Points,
     false,
     1,
     0},
    {"PointFilterWithoutPointsFindsNothing",
     {Line(5.2, 0, 15, 0)},
     Point2D(5, 0),
     TPickFilter::Points,
     false,
     -1,
     kPickNoObject},
};

// Lets the test output name a failing case instead of dumping its bytes.
void PrintTo(const PickCase& c, std::ostream* os) {
    *os << c.Name;
}

class PickTest : public DraftingTest, public ::testing::WithParamInterface<PickCase> {};

TEST_P(PickTest, FindsTheBestHit) {
    const PickCase& c = GetParam();
    std::vector<TObject2D*> added;
    // Objects go in through the fixture in the case's order, and their pointers are kept so the
    // expected hit can be named.
    for (const ObjectMaker& make : c.Objects) added.push_back(Add(make()));
    // This is a value no case expects, so a passing check shows PickObject wrote the code, even
    // when nothing was hit.
    int code = 12345;
    // The cases show the ranking. A control point in the aperture beats any outline, an outline
    // beats a hit inside a shape or on its enlarged box, and the nearer outline beats a farther
    // one. Between equal hits the one added later wins. StopAtFirstHit instead returns the first
    // hit in order that is not box-only. The Points filter passes over every other object.
    TObject2D* found = prog.PickObject(c.At, kAperturePixels, code, c.Filter, c.StopAtFirstHit);
    TObject2D* expected = c.ExpectedObject < 0 ? nullptr : added[static_cast<size_t>(c.ExpectedObject)];
    EXPECT_EQ(found, expected) << "found object ID " << (found ? found->ID : -1);
    EXPECT_EQ(code, c.ExpectedCode);
}

INSTANTIATE_TEST_SUITE_P(Cases, PickTest, ::testing::ValuesIn(kPickCases),
                         [](const auto& p) { return std::string(p.param.Name); });

TEST_F(DraftingTest, PickFindsNothingWhileTheDrawingIsBeingWalked) {
    Add(std::make_unique<TLine2D>(-1, Point2D(0, 0), Point2D(10, 0)));
    int code = 0;
    {
        // While this iterator over the drawing's objects exists, PickObject finds nothing and
        // reports kPickNoObject. Once the iterator goes out of scope, the same pick finds the
        // line.
        auto it = drawing.Objects.GetIterator();
        EXPECT_EQ(prog.PickObject(Point2D(5, 0.2), kAperturePixels, code), nullptr);
        EXPECT_EQ(code, kPickNoObject);
    }
    EXPECT_NE(prog.PickObject(Point2D(5, 0.2), kAperturePixels, code), nullptr);
    EXPECT_EQ(code, kPickOnObject);
}

}  // namespace

// The construction commands run through the program: pick, then a point
// where asked, and one new object recorded as one undo step.
#include "drafting/construct_tasks.h"

#include <gtest/gtest.h>

#include <cmath>

#include "drafting_fixture.h"
#include "model/primitives.h"

namespace vornik {
namespace {

class ConstructTest : public test::DraftingTest {
protected:
    // Starts `after` behind a pick selection of `count` objects.
    void Start(TCADStateClass after, int count = 1, std::unique_ptr<TPZ_50SelectObjectsParam> p = nullptr) {
        if (!p) p = std::make_unique<TPZ_50SelectObjectsParam>();
        p->AfterState = after;
        prog.LaunchOperation(
            count == 1 ? TPZ_50Seleziona1Ogg::StaticClass() : TPZ_50Seleziona2Ogg::StaticClass(),
            std::move(p));
    }
    TLine2D& LastLine() { return dynamic_cast<TLine2D&>(*Objects().back()); }
};

TEST_F(ConstructTest, PerpendicularFromAPointOntoALine) {
    Add(std::make_unique<TLine2D>(-1, Point2D(0, 0), Point2D(100, 0)));
    Start(TLineaPerpend::StaticClass());
    Click(50, 0);
    ASSERT_TRUE(prog.Busy());
    // The line follows the cursor; on the line itself there is none.
    Move(30, 40);
    auto* preview = dynamic_cast<TLine2D*>(view.RubberBand);
    ASSERT_NE(preview, nullptr);
    test::ExpectPoint(preview->WorldControlPoint(0), 30, 0);
    Move(30, 0);
    EXPECT_EQ(view.RubberBand, nullptr);
    Click(30, 40);
    ASSERT_EQ(Objects().size(), 2u);
    test::ExpectPoint(LastLine().WorldControlPoint(0), 30, 0);
    test::ExpectPoint(LastLine().WorldControlPoint(1), 30, 40);
    EXPECT_FALSE(prog.Busy());
    // A point on the line adds nothing.
    Start(TLineaPerpend::StaticClass());
    Click(50, 0);
    Click(70, 0);
    EXPECT_EQ(Objects().size(), 2u);
    undo.Undo();
    EXPECT_EQ(Objects().size(), 1u);
}

TEST_F(ConstructTest, PerpendicularOntoAnUnsupportedObjectWarns) {
    Add(std::make_unique<TEllipse2D>(-1, Point2D(0, 0), Point2D(40, 20)));
    Start(TLineaPerpend::StaticClass());
    Click(40, 10);
    Click(60, 60);
    EXPECT_EQ(Objects().size(), 1u);
    ASSERT_EQ(sink.Texts.size(), 1u);
}

// The tangent from a point touches the circle on the picked side; from a
// point inside there is none and a message says so.
TEST_F(ConstructTest, TangentFromAPointOnThePickedSide) {
    Add(std::make_unique<TCerchio2D>(-1, Point2D(0, 0), Point2D(10, 0)));
    for (const double side : {10.0, -10.0}) {
        Start(TLineaTanPunto::StaticClass());
        Click(0, side);
        Move(30, 0);
        ASSERT_NE(view.RubberBand, nullptr) << "the tangent follows the cursor";
        Click(30, 0);
        test::ExpectPoint(LastLine().WorldControlPoint(0), 30, 0);
        test::ExpectPoint(LastLine().WorldControlPoint(1), 10.0 / 3, side * std::sqrt(800.0) / 30);
    }
    Start(TLineaTanPunto::StaticClass());
    Click(0, 10);
    Click(2, 2);
    EXPECT_EQ(Objects().size(), 3u);
    EXPECT_EQ(sink.Texts.size(), 1u);
}

TEST_F(ConstructTest, TangentOfTwoCirclesNearTheirPicks) {
    Add(std::make_unique<TCerchio2D>(-1, Point2D(0, 0), Point2D(10, 0)));
    Add(std::make_unique<TCerchio2D>(-1, Point2D(100, 0), Point2D(110, 0)));
    Start(TMyLineaTan2A::StaticClass(), 2);
    Click(0, -10);
    Click(100, -10);
    ASSERT_EQ(Objects().size(), 3u);
    test::ExpectPoint(LastLine().WorldControlPoint(0), 0, -10);
    test::ExpectPoint(LastLine().WorldControlPoint(1), 100, -10);
}

TEST_F(ConstructTest, TangentAtAnAngleOnThePicksSide) {
    Add(std::make_unique<TCerchio2D>(-1, Point2D(0, 0), Point2D(10, 0)));
    auto p = std::make_unique<TPZ_50TangentAngleParam>();
    p->Length = 50;
    p->Angle = 0;
    Start(TMyLineaTanAngle::StaticClass(), 1, std::move(p));
    Click(0, -10);
    ASSERT_EQ(Objects().size(), 2u);
    test::ExpectPoint(LastLine().WorldControlPoint(0), 0, -10);
    test::ExpectPoint(LastLine().WorldControlPoint(1), 50, -10);
}

TEST_F(ConstructTest, CircleAboutAPointTouchingALine) {
    Add(std::make_unique<TLine2D>(-1, Point2D(0, 0), Point2D(100, 0)));
    Start(TMyArcoTan1::StaticClass());
    Click(50, 0);
    // While the centre is sought the circle follows the cursor.
    Move(20, 5);
    auto* preview = dynamic_cast<TArco2D*>(view.RubberBand);
    ASSERT_NE(preview, nullptr);
    EXPECT_NEAR(preview->GetArcGeometry().R, 5, 1e-9);
    Click(20, 5);
    ASSERT_EQ(Objects().size(), 2u);
    auto& c = dynamic_cast<TArco2D&>(*Objects().back());
    EXPECT_EQ(view.RubberBand, nullptr) << "the preview goes with the click";
    const TArcGeometry g = c.GetArcGeometry();
    test::ExpectPoint(g.C, 20, 5);
    EXPECT_NEAR(g.R, 5, 1e-9);
}

}  // namespace
}  // namespace vornik

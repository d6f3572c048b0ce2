/*
 * Checks TPointsSet2D and TPointsSet3D, indexed point containers whose capacity grows on demand
 * unless GrowingEnabled is false. Put writes past the end by growing and filling the gap, while
 * Insert, Delete and AddPoints shift or append points. Failed index checks throw ECADOutOfBound
 * with the class and method in the message, and they leave the set untouched. Add, Insert,
 * AddPoints and CopyFrom each raise OnChange once, and Clear raises none. DisableEvents is set
 * while the handler runs, so changes made inside it raise nothing.
 */
#include "geometry/points_set.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "geometry/box.h"
#include "geometry/exceptions.h"
#include "geometry_asserts.h"

using namespace vornik;

namespace {

// Counts notifications; records the set it was called with.
struct Listener {
    int calls = 0;
    // Replaces any handler already set. The lambda keeps this, so the listener must outlive the
    // set's changes.
    void Attach(TPointsSetBase& s) {
        s.OnChange = [this](TPointsSetBase&) { ++calls; };
    }
};

// Capacity 3, filled with (0, 0), (1, 10) and (2, 20).
TPointsSet2D ThreePoints() {
    TPointsSet2D s(3);
    for (int i = 0; i < 3; ++i) s.Add(Point2D(i, 10 * i));
    return s;
}

}  // namespace

TEST(PointsSet, CreatedEmptyWithDefaults) {
    TPointsSet2D s(4);
    EXPECT_EQ(s.Count(), 0);
    EXPECT_EQ(s.Capacity(), 4);
    EXPECT_TRUE(s.GrowingEnabled);
    EXPECT_FALSE(s.DisableEvents);
    EXPECT_EQ(s.Tag, 0);
    EXPECT_FALSE(s.OnChange);
    EXPECT_EQ(s.Extension(), kEmptyRect2D);
}

TEST(PointsSet, PutBeyondCapacityGrowsAndFillsTheGap) {
    TPointsSet2D s(5);
    // Index 10 in a set of capacity 5 grows it to 11 and fills indexes 0 to 9 with (0, 0).
    s.Put(10, Point2D(7, 8));
    EXPECT_EQ(s.Capacity(), 11);
    EXPECT_EQ(s.Count(), 11);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(s.Get(i), Point2D(0, 0)) << i;
    EXPECT_EQ(s.Get(10), Point2D(7, 8));
    // Small steps double the capacity.
    s.Put(11, Point2D(1, 1));
    // From 11 to 23, which is twice the old capacity plus one.
    EXPECT_EQ(s.Capacity(), 23);
}

TEST(PointsSet, Put3DFillsTheGapWithTheOrigin) {
    TPointsSet3D s(0);
    s.Put(2, Point3D(1, 2, 3));
    // Gap points in 3D are the origin with W = 1.
    EXPECT_EQ(s.Get(0), Point3D(0, 0, 0));
    EXPECT_EQ(s.Get(0).W, 1);
}

struct FailureCase {
    const char* name;
    std::function<void()> run;
    const char* message;
};

class PointsSetFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(PointsSetFailure, ThrowsOutOfBoundWithTheMessage) {
    try {
        GetParam().run();
        // Reached only if run returns. Other exception types escape the catch and fail the test as
        // errors.
        FAIL() << "no exception";
    } catch (const ECADOutOfBound& e) {
        EXPECT_STREQ(e.what(), GetParam().message);
    }
}

// Get reports an index fault, and the other methods report a vector fault. Put at 65535 is refused
// even with growth on, and so is AddPoints when it would take 65001 points to 65601.
INSTANTIATE_TEST_SUITE_P(
    Kernel, PointsSetFailure,
    testing::Values(
        FailureCase{"GetAtCount", [] { ThreePoints().Get(3); }, "TPointsSet2D.Get: Index out of bound"},
        FailureCase{"GetNegative", [] { ThreePoints().Get(-1); }, "TPointsSet2D.Get: Index out of bound"},
        FailureCase{"Get3D", [] { TPointsSet3D(2).Get(0); }, "TPointsSet3D.Get: Index out of bound"},
        FailureCase{"DeleteAtCount", [] { ThreePoints().Delete(3); },
                    "TPointsSet2D.Delete: Vector out of bound"},
        FailureCase{"InsertAtCount", [] { ThreePoints().Insert(3, {}); },
                    "TPointsSet2D.Insert: Vector out of bound"},
        FailureCase{"PutNoGrowing",
                    [] {
                        TPointsSet2D s(2);
                        s.GrowingEnabled = false;
                        s.Put(2, {});
                    },
                    "TPointsSet2D.Put: Vector out of bound"},
        FailureCase{"Put3DNoGrowing",
                    [] {
                        TPointsSet3D s(2);
                        s.GrowingEnabled = false;
                        s.Put(5, {});
                    },
                    "TPointsSet3D.Put: Vector out of bound"},
        FailureCase{"PutBeyondSixteenBits", [] { TPointsSet2D(1).Put(65535, {}); },
                    "TPointsSet2D.Put: Vector out of bound"},
        FailureCase{"AddPointsNoGrowing",
                    [] {
                        TPointsSet2D s(2);
                        s.GrowingEnabled = false;
                        std::vector<TPoint2D> pts(4);
                        s.AddPoints(pts);
                    },
                    "TPointsSet2D.AddPoints: Vector out of bound"},
        FailureCase{"AddPointsBeyondSixteenBits",
                    [] {
                        TPointsSet2D s(0);
                        s.Put(65000, {});
                        std::vector<TPoint2D> pts(600);
                        s.AddPoints(pts);
                    },
                    "TPointsSet2D.AddPoints: Vector out of bound"}),
    [](const testing::TestParamInfo<FailureCase>& p) { return p.param.name; });

TEST(PointsSet, FailuresDeriveFromTheKernelException) {
    // ECADOutOfBound is caught both as EKernixException and as std::runtime_error.
    EXPECT_THROW(ThreePoints().Get(5), EKernixException);
    EXPECT_THROW(ThreePoints().Get(5), std::runtime_error);
}

TEST(PointsSet, FailingChecksLeaveTheSetUnchanged) {
    TPointsSet2D s = ThreePoints();
    s.GrowingEnabled = false;
    Listener l;
    l.Attach(s);
    EXPECT_THROW(s.Put(3, Point2D(9, 9)), ECADOutOfBound);
    EXPECT_THROW(s.Insert(1, Point2D(9, 9)), ECADOutOfBound);  // appending first needs room
    EXPECT_THROW(s.Delete(3), ECADOutOfBound);
    // None of the three failures changed the points or raised OnChange.
    EXPECT_EQ(s.Count(), 3);
    EXPECT_EQ(s.Get(1), Point2D(1, 10));
    EXPECT_EQ(l.calls, 0);
}

TEST(PointsSet, InsertAtFrontShiftsAndNotifiesOnce) {
    TPointsSet2D s = ThreePoints();
    Listener l;
    l.Attach(s);
    // Every earlier point moves up one index.
    s.Insert(0, Point2D(-1, -1));
    ASSERT_EQ(s.Count(), 4);
    EXPECT_EQ(s.Get(0), Point2D(-1, -1));
    EXPECT_EQ(s.Get(1), Point2D(0, 0));
    EXPECT_EQ(s.Get(3), Point2D(2, 20));
    EXPECT_EQ(l.calls, 1);
}

TEST(PointsSet, DeleteMovesLaterPointsDown) {
    TPointsSet2D s = ThreePoints();
    s.Delete(0);
    ASSERT_EQ(s.Count(), 2);
    EXPECT_EQ(s.Get(0), Point2D(1, 10));
    EXPECT_EQ(s.Get(1), Point2D(2, 20));
    TPointsSet2D one(1);
    one.Add(Point2D(1, 1));
    // Deleting the only point leaves an empty set.
    one.Delete(0);
    EXPECT_EQ(one.Count(), 0);
}

TEST(PointsSet, ClearKeepsStorageAndDoesNotNotify) {
    TPointsSet2D s = ThreePoints();
    Listener l;
    l.Attach(s);
    s.Clear();
    EXPECT_EQ(s.Count(), 0);
    EXPECT_EQ(s.Capacity(), 3);
    EXPECT_EQ(l.calls, 0);
}

TEST(PointsSet, AddPointsAppendsAndNotifiesOnce) {
    TPointsSet2D s = ThreePoints();
    Listener l;
    l.Attach(s);
    std::vector<TPoint2D> more{Point2D(5, 5), Point2D(6, 6)};
    s.AddPoints(more);
    ASSERT_EQ(s.Count(), 5);
    EXPECT_EQ(s.Get(4), Point2D(6, 6));
    // Each appended point here raised the capacity by one, from 3 to 5.
    EXPECT_EQ(s.Capacity(), 3 + 1 + 1);
    EXPECT_EQ(l.calls, 1);
}

TEST(PointsSet, CopyFromStopsAtTheFirstMissingPoint) {
    TPointsSet2D src = ThreePoints();
    TPointsSet2D dst(0);
    Listener l;
    l.Attach(dst);
    // Index 1 onward lands at the same indexes in dst, and the copy stops where src runs out. The
    // whole copy notifies once.
    dst.CopyFrom(src, 1, 5);
    EXPECT_EQ(dst.Count(), 3);  // index 0 is the gap filled by growth
    EXPECT_EQ(dst.Get(0), Point2D(0, 0));
    EXPECT_EQ(dst.Get(2), Point2D(2, 20));
    EXPECT_EQ(dst.Capacity(), 6);
    EXPECT_EQ(l.calls, 1);
}

TEST(PointsSet, HandlerChangesDoNotNotifyAgain) {
    TPointsSet2D s(2);
    int calls = 0;
    s.OnChange = [&](TPointsSetBase& sender) {
        ++calls;
        EXPECT_EQ(&sender, &s);
        EXPECT_TRUE(sender.DisableEvents);
        // Count is 1 here, so this grows the set to two points without a second notification.
        s.SetPoint(1, Point2D(3, 3));  // re-entrant change
    };
    s.Add(Point2D(1, 1));
    EXPECT_EQ(calls, 1);
    // The guard is cleared once the handler returns.
    EXPECT_FALSE(s.DisableEvents);
    EXPECT_EQ(s.Count(), 2);
}

TEST(PointsSet, FailingHandlerClearsTheGuard) {
    TPointsSet2D s(2);
    s.OnChange = [](TPointsSetBase&) { throw std::runtime_error("handler"); };
    EXPECT_THROW(s.Add(Point2D(1, 1)), std::runtime_error);
    // The guard is cleared even when the handler throws.
    EXPECT_FALSE(s.DisableEvents);
    // A set guarded by hand notifies nobody.
    s.DisableEvents = true;
    // The throwing handler is not called, so Add succeeds.
    EXPECT_NO_THROW(s.Add(Point2D(2, 2)));
}

TEST(PointsSet, ExtensionIsTheCartesianBoundingBox) {
    TPointsSet2D s(0);
    s.Add(Point2D(3, -1));
    EXPECT_EQ(s.Extension(), Rect2D(3, -1, 3, -1));
    s.Add(TPoint2D::Homogeneous(-4, 10, 2));
    s.Add(Point2D(1, 1));
    // (-4, 10; 2) counts as (-2, 5), which widens the box to x from -2 to 3 and y from -1 to 5.
    EXPECT_EQ(s.Extension(), Rect2D(-2, -1, 3, 5));
    TPointsSet3D s3(0);
    EXPECT_EQ(s3.Extension(), TRect3D{});
    s3.Add(Point3D(1, 2, 3));
    s3.Add(Point3D(-1, 5, 0));
    // Rect3D takes the minimum corner first, then the maximum.
    EXPECT_EQ(s3.Extension(), Rect3D(-1, 2, 0, 1, 5, 3));
}

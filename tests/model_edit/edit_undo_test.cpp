// Undo and redo of every modify command give back the drawing exactly: the
// saved records before the command, after it, after its undo and after its redo.
#include "edit_fixture.h"
#include "model/containers.h"

namespace vornik::test {
namespace {

// One row of the suite. Its name becomes the test's suffix through the generator that closes the
// instantiation, so each row needs a distinct name that is a valid test name.
struct UndoCase {
    const char* name;
    // Builds the drawing and runs the command once; true when it changed something.
    std::function<bool(EditTest&, TEditTarget)> run;
};

class EditUndoRedo : public EditTest, public testing::WithParamInterface<UndoCase> {
protected:
    void AddScenery() {
        Line(0, 0, 20, 0);
        Line(0, 0, 0, 20);
        Line(-10, 5, 10, 5);
        Arc(0, 0, 10, 0, 180);
        Arc(15, 0, 10, 0, 180);
        Circle(20, 0, 5);
        Polyline({Point2D(0, 0), Point2D(10, 0), Point2D(10, 10), Point2D(0, 10), Point2D(0, 0)});
        d.AddObject(-1, std::make_unique<TFrame2D>(-1, Point2D(0, 0), Point2D(10, 5)));
        d.CurrentLayer = 3;
        // Its length is sqrt(0.01² + 0.01²) ≈ 0.0141. That is under the 0.025 of DeleteSmall, and
        // no other object is that short, so that row expects exactly one deletion.
        Line(40, 0, 40.01, 0.01);
        // The vertex (1, 0.001) is 0.001 off the chord from (0, 0) to (2, 0), within Simplify's
        // 0.01. Square 6 has no such vertex, so that row expects one polyline.
        Polyline({Point2D(0, 0), Point2D(1, 0.001), Point2D(2, 0), Point2D(3, 1)});
        d.CurrentLayer = 0;
        Line(20, 0, 30, 0);
        auto* moved = dynamic_cast<TObject2D*>(d.GetObject(2));
        moved->SetModelTransform(TMatrix4().Translation(0, 1, 0));
        moved->UpdateExtension();
    }
};

// Each command must change the records and push exactly one entry. Undo and redo must each give
// back the exact records, and the second round shows the entry still works after a redo.
TEST_P(EditUndoRedo, UndoAndRedoRestoreTheSavedDrawing) {
    AddScenery();
    const auto before = SavedRecords(d);
    ASSERT_TRUE(GetParam().run(*this, Target()));
    const auto after = SavedRecords(d);
    ASSERT_NE(after, before);
    ASSERT_TRUE(undo.CanUndo());
    undo.Undo();
    EXPECT_EQ(SavedRecords(d), before);
    // False here shows that building the scenery left no entry and the command left only one.
    EXPECT_FALSE(undo.CanUndo());
    ASSERT_TRUE(undo.CanRedo());
    undo.Redo();
    EXPECT_EQ(SavedRecords(d), after);
    EXPECT_FALSE(undo.CanRedo());
    // And once more, from the redone entry.
    undo.Undo();
    EXPECT_EQ(SavedRecords(d), before);
    undo.Redo();
    EXPECT_EQ(SavedRecords(d), after);
}

using Ids = std::vector<std::int32_t>;

INSTANTIATE_TEST_SUITE_P(
    Edit, EditUndoRedo,
    testing::Values(
        UndoCase{"TrimLines",
                 [](EditTest&, TEditTarget e) {
                     return TrimObjects(e, 1, 2, Point2D(0, 15), Point2D(5, 6)).Changed;
                 }},
        UndoCase{"TrimLineAndCircle",
                 [](EditTest&, TEditTarget e) {
                     return TrimObjects(e, 0, 5, Point2D(5, 0), Point2D(20, 5)).Changed;
                 }},
        UndoCase{"TrimArcs",
                 [](EditTest&, TEditTarget e) {
                     // Both picks sit 0.5 above the x axis, 10 left of centre 0 and 10 right of
                     // centre 15, near the outer ends of arcs 3 and 4.
                     return TrimObjects(e, 3, 4, Point2D(-10, 0.5), Point2D(25, 0.5)).Changed;
                 }},
        UndoCase{"Break", [](EditTest&, TEditTarget e) { return BreakObjects(e, 1, 2).Changed; }},
        UndoCase{"BreakCircle", [](EditTest&, TEditTarget e) { return BreakObjects(e, 0, 5).Changed; }},
        UndoCase{"BreakPolyline", [](EditTest&, TEditTarget e) { return BreakObjects(e, 6, 2).Changed; }},
        UndoCase{"DivideLine", [](EditTest&, TEditTarget e) { return DivideObject(e, 2).Changed; }},
        UndoCase{"DivideCircle", [](EditTest&, TEditTarget e) { return DivideObject(e, 5).Changed; }},
        UndoCase{"JoinLines", [](EditTest&, TEditTarget e) { return JoinObjects(e, 0, 10).Changed; }},
        UndoCase{"ExtendArc",
                 [](EditTest&, TEditTarget e) { return ExtendObject(e, 3, Point2D(-10, 1), 2).Changed; }},
        UndoCase{"ExtendPolyline",
                 [](EditTest&, TEditTarget e) { return ExtendObject(e, 9, Point2D(3, 1), 2).Changed; }},
        UndoCase{"FilletLines",
                 [](EditTest&, TEditTarget e) {
                     return FilletObjects(e, 0, 1, Point2D(10, 0), Point2D(0, 10), 5).Changed;
                 }},
        UndoCase{"FilletLineArc",
                 [](EditTest&, TEditTarget e) {
                     // (7.07, 7.07) is about 10·cos 45° in each axis, a point on arc 3 of radius
                     // 10 about the origin.
                     return FilletObjects(e, 3, 0, Point2D(7.07, 7.07), Point2D(15, 0), 2).Changed;
                 }},
        UndoCase{"FilletArcs",
                 [](EditTest&, TEditTarget e) {
                     // Each pick is 7 and 7.14 from its arc's centre: 7² + 7.14² ≈ 99.98, so both
                     // lie on the radius 10 arcs.
                     return FilletObjects(e, 3, 4, Point2D(-7, 7.14), Point2D(22, 7.14), 3).Changed;
                 }},
        UndoCase{"FilletCircleAndLine",
                 [](EditTest&, TEditTarget e) {
                     return FilletObjects(e, 5, 0, Point2D(20, 5), Point2D(10, 0), 1).Changed;
                 }},
        UndoCase{"Explode",
                 [](EditTest&, TEditTarget e) {
                     const Ids ids{6, 7};
                     // These are polyline 6 and frame 7, and Objects must count both.
                     return ExplodeObjects(e, ids).Objects == 2;
                 }},
        UndoCase{"Delete",
                 [](EditTest&, TEditTarget e) {
                     const Ids ids{0, 3, 8};
                     return DeleteObjects(e, ids) == 3;
                 }},
        UndoCase{"DeleteSmall", [](EditTest&, TEditTarget e) { return DeleteSmallObjects(e, 0.025) == 1; }},
        UndoCase{"Simplify",
                 [](EditTest&, TEditTarget e) {
                     const Ids ids{6, 9};
                     return SimplifyPolylines(e, ids, 0.01).Polylines == 1;
                 }},
        UndoCase{"MoveToLayer",
                 [](EditTest&, TEditTarget e) {
                     const Ids ids{0, 2, 8};
                     return MoveObjectsToLayer(e, ids, 5) == 3;
                 }},
        UndoCase{"CopyToLayer",
                 [](EditTest&, TEditTarget e) {
                     const Ids ids{0, 2};
                     return CopyObjectsToLayer(e, ids, 5) == 2;
                 }},
        UndoCase{"Translate",
                 [](EditTest&, TEditTarget e) {
                     const Ids ids{0, 2, 3, 5};
                     // The result is not checked, so the row returns true; the test still requires
                     // the records to change.
                     ApplyTransform(e, ids, {TranslateMatrix(0.1, 2), TTransformKind::Translate});
                     return true;
                 }},
        UndoCase{"RotateCopies",
                 [](EditTest&, TEditTarget e) {
                     const Ids ids{2, 3, 7};
                     // Nine entries are expected for the three ids, three for each.
                     return ApplyTransform(
                                e, ids, {RotateMatrix(Point2D(1, 1), 0.3), TTransformKind::Rotate, true, 3})
                                .size() == 9;
                 }},
        UndoCase{"ScaleNonUniform",
                 [](EditTest&, TEditTarget e) {
                     const Ids ids{2, 3, 5};
                     // x scales by 2 and y by 0.5 about (1, 1), so circle 5 and arc 3 stretch
                     // unevenly; one entry per id is expected.
                     return ApplyTransform(
                                e, ids,
                                {ScaleMatrix(Point2D(1, 1), 2, 0.5), TTransformKind::Scale, false, 1, false})
                                .size() == 3;
                 }},
        UndoCase{
            "Mirror",
            [](EditTest&, TEditTarget e) {
                const Ids ids{1, 4, 6};
                ApplyTransform(e, ids, {MirrorMatrix(Point2D(0, 0), Point2D(1, 2)), TTransformKind::Mirror});
                return true;
            }}),
    [](const auto& param) { return std::string(param.param.name); });

// Compares whole saved files instead of record lists, for two lines crossing at the origin.
TEST_F(EditTest, TrimLeavesTheSavedFileAsItWasAfterUndo) {
    Line(-10, 0, 10, 0);
    Line(0, -10, 0, 10);
    const auto before = SavedFile(d);
    ASSERT_TRUE(TrimObjects(Target(), 0, 1, Point2D(5, 0), Point2D(0, 5)).Changed);
    const auto after = SavedFile(d);
    undo.Undo();
    EXPECT_EQ(SavedFile(d), before);
    undo.Redo();
    EXPECT_EQ(SavedFile(d), after);
}

TEST_F(EditTest, ANewCommandAfterAnUndoClearsTheRedo) {
    Line(0, 0, 20, 0);
    Line(0, 0, 0, 20);
    ASSERT_TRUE(DivideObject(Target(), 0).Changed);
    undo.Undo();
    ASSERT_TRUE(undo.CanRedo());
    ASSERT_TRUE(DivideObject(Target(), 1).Changed);
    EXPECT_FALSE(undo.CanRedo());
    undo.Redo();  // nothing to redo
    EXPECT_EQ(d.ObjectsCount(), 3);
}

TEST_F(EditTest, UndoTwiceRedoTwiceWalksBothSteps) {
    Line(-10, 0, 10, 0);
    Line(0, -10, 0, 10);
    const auto start = SavedRecords(d);
    // Trim then fillet on the same ids make two entries, walked back in reverse order and then
    // forward again.
    ASSERT_TRUE(TrimObjects(Target(), 0, 1, Point2D(5, 0), Point2D(0, 5)).Changed);
    const auto trimmed = SavedRecords(d);
    ASSERT_TRUE(FilletObjects(Target(), 0, 1, Point2D(5, 0), Point2D(0, 5), 1).Changed);
    const auto filleted = SavedRecords(d);
    undo.Undo();
    EXPECT_EQ(SavedRecords(d), trimmed);
    undo.Undo();
    EXPECT_EQ(SavedRecords(d), start);
    undo.Redo();
    EXPECT_EQ(SavedRecords(d), trimmed);
    undo.Redo();
    EXPECT_EQ(SavedRecords(d), filleted);
}

}  // namespace
}  // namespace vornik::test

namespace vornik::test {
namespace {

// Many objects are looked up through a map instead of one list walk each.
TEST_F(EditTest, UndoAndRedoOfATransformOfManyObjects) {
    std::vector<std::int32_t> ids;
    // Line returns the new object's id, so ids holds all 100 unit lines at x = 0 to 99.
    for (int i = 0; i < 100; ++i) ids.push_back(Line(i, 0, i, 1));
    const auto before = SavedRecords(d);
    ApplyTransform(Target(), ids, {RotateMatrix(Point2D(3, 3), 1), TTransformKind::Rotate});
    const auto after = SavedRecords(d);
    ASSERT_NE(after, before);
    undo.Undo();
    EXPECT_EQ(SavedRecords(d), before);
    undo.Redo();
    EXPECT_EQ(SavedRecords(d), after);
}

}  // namespace
}  // namespace vornik::test

// Undo: every kind's replay brings the drawing back to where the command
// found it, the data stream is a stack, and the failure rules.
#include "model/undo.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "drawing_support.h"
#include "geometry/exceptions.h"
#include "model/primitives.h"
#include "model/splines.h"

namespace vornik {
namespace {

// IDs of the starting drawing.
enum : std::int32_t { kL0 = 0, kL1 = 1, kL2 = 2, kArc3 = 3, kArc4 = 4, kPoly5 = 5, kSpline6 = 6 };

// Adds seven objects whose assigned IDs are 0..6 in the order of the enum above. Layers 2 and 3
// and the translation on L2 give undo a non-default layer and transform to restore.
void Fill(TPZ_01Cmp2D& d) {
    d.AddObject(-1, std::make_unique<TLine2D>(0, Point2D(0, 0), Point2D(10, 0)));
    d.AddObjectOnLayer(-1, 2, std::make_unique<TLine2D>(0, Point2D(0, 0), Point2D(0, 10)));
    auto* l2 = d.AddObjectOnLayer(-1, 3, std::make_unique<TLine2D>(0, Point2D(1, 1), Point2D(5, 5)));
    static_cast<TObject2D*>(l2)->TransformBy(TMatrix4().Translation(3, 4, 0));
    d.AddObject(-1, std::make_unique<TArco2D>(0, Point2D(0, 0), Point2D(5, 0), 0.0, 1.5));
    d.AddObject(-1, std::make_unique<TArco2D>(0, Point2D(20, 0), Point2D(25, 0), 1.0, 3.0));
    std::vector<TPoint2D> pts{Point2D(0, 0), Point2D(5, 5), Point2D(10, 0), Point2D(15, 5)};
    d.AddObject(-1, std::make_unique<TPolyline2D>(0, pts));
    d.AddObject(-1, std::make_unique<TBSpline2D>(0, pts));
}

// Everything undo must give back: per ID its class, layer, control points and transformation.
std::string State(const TPZ_01Cmp2D& d) {
    // A map keyed by ID makes the text independent of the order in which the objects are visited.
    std::map<std::int32_t, std::string> byId;
    d.Objects.ForEach([&](const TGraphicObject& o) {
        std::ostringstream s;
        s << o.ClassName() << " L" << int(o.Layer);
        if (const auto* p = dynamic_cast<const TPrimitive2D*>(&o))
            for (const TPoint2D& q : p->ControlPoints.Points()) s << " (" << q.X << "," << q.Y << ")";
        if (const auto* o2 = dynamic_cast<const TObject2D*>(&o)) {
            TMatrix4 m = o2->GetModelTransform();
            // Only the translation row of the model matrix is recorded. `Move` changes exactly
            // that part.
            s << " T" << m.M[3][0] << "," << m.M[3][1];
        }
        byId[o.ID] = s.str();
    });
    std::string all;
    for (const auto& [id, text] : byId) all += std::to_string(id) + ": " + text + "\n";
    return all;
}

// Changes both the control points (x += dx) and the transform (y translation), so a restore must
// bring back both.
void Move(TPZ_01Cmp2D& d, std::int32_t id, double dx) {
    auto* p = dynamic_cast<TPrimitive2D*>(d.GetObject(id));
    for (int i = 0; i < p->ControlPoints.Count(); ++i) {
        TPoint2D q = p->ControlPoints.Get(i);
        p->ControlPoints.SetPoint(i, Point2D(q.X + dx, q.Y));
    }
    // `TransformBy` composes the translation, so moving twice accumulates.
    p->TransformBy(TMatrix4().Translation(0, dx, 0));
}

std::int32_t NewLine(TPZ_01Cmp2D& d) {
    // Returns the ID the drawing assigned, which is what the undo records need.
    return d.AddObject(-1, std::make_unique<TLine2D>(0, Point2D(7, 7), Point2D(8, 8)))->ID;
}

using Ids = std::vector<std::int32_t>;

// Each case records before it changes the drawing, because recording snapshots the objects as they
// are at that moment.
struct KindCase {
    const char* name;
    // Runs the command: records through the recorder and changes the drawing.
    std::function<void(TPZ_01Cmp2D&, TUndoRedo&)> command;
};

class UndoKinds : public testing::TestWithParam<KindCase> {};

TEST_P(UndoKinds, UndoGivesBackTheDrawingBeforeTheCommand) {
    TPZ_01Cmp2D d;
    Fill(d);
    TUndoRedo undo(d);
    const std::string before = State(d);
    GetParam().command(d, undo);
    // A command that changes nothing would pass trivially, so the change itself is asserted first.
    ASSERT_NE(State(d), before);
    ASSERT_EQ(undo.Entries().size(), 1u);
    undo.Undo();
    EXPECT_EQ(State(d), before);
    EXPECT_TRUE(undo.Entries().empty());
    undo.Undo();  // nothing left: nothing happens
    EXPECT_EQ(State(d), before);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, UndoKinds,
    testing::Values(KindCase{"Delete",
                             [](TPZ_01Cmp2D& d, TUndoRedo& u) {
                                 // Lists the objects about to be deleted, so undo re-adds them
                                 // under the same IDs.
                                 u.Record(ukDelete, Ids{kL0, kL2});
                                 d.DeleteObject(kL0);
                                 d.DeleteObject(kL2);
                             }},
                    KindCase{"TrimLines",
                             [](TPZ_01Cmp2D& d, TUndoRedo& u) {
                                 u.Record(ukTrimLines, Ids{kL0, kL1});
                                 Move(d, kL0, 1);
                                 Move(d, kL1, 2);
                             }},
                    KindCase{"TrimLineArc",
                             [](TPZ_01Cmp2D& d, TUndoRedo& u) {
                                 u.Record(ukTrimLineArc, Ids{kL0, kArc3});
                                 Move(d, kL0, 1);
                                 Move(d, kArc3, 2);
                             }},
                    KindCase{"TrimArcs",
                             [](TPZ_01Cmp2D& d, TUndoRedo& u) {
                                 u.Record(ukTrimArcs, Ids{kArc3, kArc4});
                                 Move(d, kArc3, 1);
                                 Move(d, kArc4, 2);
                             }},
                    KindCase{"FilletLines",
                             [](TPZ_01Cmp2D& d, TUndoRedo& u) {
                                 // The new piece is created before recording and listed last. Undo
                                 // must both remove it and restore the moved objects.
                                 std::int32_t arc = NewLine(d);
                                 u.Record(ukFilletLines, Ids{kL0, kL1, arc});
                                 Move(d, kL0, 1);
                                 Move(d, kL1, 1);
                             }},
                    KindCase{"FilletLineArc",
                             [](TPZ_01Cmp2D& d, TUndoRedo& u) {
                                 std::int32_t arc = NewLine(d);
                                 u.Record(ukFilletLineArc, Ids{kL0, kArc3, kL2, arc});
                                 Move(d, kL0, 1);
                                 Move(d, kArc3, 1);
                             }},
                    KindCase{"FilletArcs",
                             [](TPZ_01Cmp2D& d, TUndoRedo& u) {
                                 std::int32_t arc = NewLine(d);
                                 u.Record(ukFilletArcs, Ids{kArc3, kArc4, arc});
                                 Move(d, kArc4, 1);
                             }},
                    KindCase{"Break",
                             [](TPZ_01Cmp2D& d, TUndoRedo& u) {
                                 std::int32_t a = NewLine(d), b = NewLine(d);
                                 // The two originals and the two new pieces are listed. Undo
                                 // removes the pieces and re-adds the deleted originals.
                                 u.Record(ukBreak, Ids{kL0, kL1, a, b});
                                 d.DeleteObject(kL0);
                                 d.DeleteObject(kL1);
                             }},
                    KindCase{"Divide",
                             [](TPZ_01Cmp2D& d, TUndoRedo& u) {
                                 std::int32_t piece = NewLine(d);
                                 u.Record(ukDivide, Ids{kL2, piece});
                                 Move(d, kL2, -1);
                             }},
                    KindCase{"Join",
                             [](TPZ_01Cmp2D& d, TUndoRedo& u) {
                                 u.Record(ukJoin, Ids{kL0, kL1});
                                 Move(d, kL0, 3);
                                 d.DeleteObject(kL1);
                             }},
                    KindCase{"Extend",
                             [](TPZ_01Cmp2D& d, TUndoRedo& u) {
                                 u.Record(ukExtend, Ids{kArc4});
                                 Move(d, kArc4, 3);
                             }},
                    KindCase{"ReAddThenDelete",
                             [](TPZ_01Cmp2D& d, TUndoRedo& u) {
                                 std::int32_t a = NewLine(d), b = NewLine(d);
                                 // The first ID is the deleted object to re-add. The new lines
                                 // after it are removed on undo.
                                 u.Record(ukReAddThenDelete, Ids{kL1, a, b});
                                 d.DeleteObject(kL1);
                             }},
                    KindCase{"EditPolyline",
                             [](TPZ_01Cmp2D& d, TUndoRedo& u) {
                                 u.Record(ukEditPrimitive, Ids{kPoly5});
                                 auto* p = static_cast<TPrimitive2D*>(d.GetObject(kPoly5));
                                 p->ControlPoints.Delete(1);
                             }},
                    KindCase{"EditSpline",
                             [](TPZ_01Cmp2D& d, TUndoRedo& u) {
                                 u.Record(ukEditPrimitive, Ids{kSpline6});
                                 auto* p = static_cast<TPrimitive2D*>(d.GetObject(kSpline6));
                                 p->ControlPoints.Add(Point2D(30, 30));
                             }},
                    KindCase{"DeleteCount",
                             [](TPZ_01Cmp2D& d, TUndoRedo& u) {
                                 // Braced initialisers run left to right, so the IDs are in
                                 // creation order. Undo deletes both.
                                 Ids made{NewLine(d), NewLine(d)};
                                 u.Record(ukDeleteN, made);
                             }},
                    KindCase{"RestoreCount",
                             [](TPZ_01Cmp2D& d, TUndoRedo& u) {
                                 u.Record(ukRestoreN, Ids{kL0, kArc3});
                                 Move(d, kL0, 1);
                                 Move(d, kArc3, 1);
                             }},
                    KindCase{"ReAddDeletePairs",
                             [](TPZ_01Cmp2D& d, TUndoRedo& u) {
                                 std::int32_t a = NewLine(d), b = NewLine(d);
                                 // Pairs of an original to re-add and a new line to delete.
                                 u.Record(ukReAddDeletePairs, Ids{kL0, a, kL1, b});
                                 d.DeleteObject(kL0);
                                 d.DeleteObject(kL1);
                             }},
                    KindCase{"DeleteThenReAdd",
                             [](TPZ_01Cmp2D& d, TUndoRedo& u) {
                                 std::int32_t a = NewLine(d);
                                 u.Record(ukDeleteThenReAdd, Ids{a, kL2});
                                 d.DeleteObject(kL2);
                             }},
                    KindCase{"DeleteCount17",
                             [](TPZ_01Cmp2D& d, TUndoRedo& u) { u.Record(ukDeleteN17, Ids{NewLine(d)}); }},
                    KindCase{"MoveToLayer",
                             [](TPZ_01Cmp2D& d, TUndoRedo& u) {
                                 // Each ID is followed by its current layer, the one undo moves it
                                 // back to.
                                 Ids pairs;
                                 for (std::int32_t id : {kL0, kL1, kL2}) {
                                     pairs.push_back(id);
                                     pairs.push_back(d.GetObject(id)->Layer);
                                 }
                                 u.Record(ukMoveToLayer, pairs);
                                 for (std::int32_t id : {kL0, kL1, kL2})
                                     d.MoveObjectToLayer(*d.GetObject(id), 9);
                             }},
                    KindCase{"Simplify",
                             [](TPZ_01Cmp2D& d, TUndoRedo& u) {
                                 std::int32_t simpler = NewLine(d);
                                 u.Record(ukSimplify, Ids{kPoly5, simpler});
                                 d.DeleteObject(kPoly5);
                             }},
                    KindCase{"Create",
                             [](TPZ_01Cmp2D& d, TUndoRedo& u) {
                                 u.Record(ukCreate, Ids{NewLine(d), NewLine(d)});
                             }},
                    KindCase{"CopyToLayer",
                             [](TPZ_01Cmp2D& d, TUndoRedo& u) {
                                 // The clone goes onto layer 8 under a new ID. Undo deletes it,
                                 // and the source L0 is untouched.
                                 std::int32_t copy = d.AddObjectOnLayer(-1, 8, d.GetObject(kL0)->Clone())->ID;
                                 u.Record(ukCopyToLayer, Ids{copy});
                             }}),
    [](const testing::TestParamInfo<KindCase>& p) { return std::string(p.param.name); });

TEST(Undo, MovedObjectsGoBackToTheirOwnLayersInTheTree) {
    TPZ_01Cmp2D d;
    test::RecordingTree tree;
    // The tree is attached before `Fill`, so it sees every add and layer move.
    d.TreeGeo = &tree;
    Fill(d);
    TUndoRedo undo(d);
    // The old layers 0, 2 and 3 are the ones `Fill` used for L0, L1 and L2.
    undo.Record(ukMoveToLayer, Ids{kL0, 0, kL1, 2, kL2, 3});
    for (std::int32_t id : {kL0, kL1, kL2}) d.MoveObjectToLayer(*d.GetObject(id), 9);
    EXPECT_EQ(tree.LayerOf(kL1), 9);
    undo.Undo();
    EXPECT_EQ(tree.LayerOf(kL0), 0);
    EXPECT_EQ(tree.LayerOf(kL1), 2);
    EXPECT_EQ(tree.LayerOf(kL2), 3);
}

TEST(Undo, EntriesUndoNewestFirst) {
    TPZ_01Cmp2D d;
    Fill(d);
    TUndoRedo undo(d);
    const std::string start = State(d);
    undo.Record(ukDelete, Ids{kL0});
    d.DeleteObject(kL0);
    const std::string afterFirst = State(d);
    // The ID list is built from `NewLine` before `Record` runs, so the create entry is newer than
    // the delete. It undoes first.
    undo.Record(ukCreate, Ids{NewLine(d)});
    undo.Undo();
    EXPECT_EQ(State(d), afterFirst);
    undo.Undo();
    EXPECT_EQ(State(d), start);
}

TEST(Undo, TheDataAreAStack) {
    TPZ_01Cmp2D d;
    Fill(d);
    TUndoRedo undo(d);
    undo.Record(ukDelete, Ids{kL0, kL1, kL2});
    for (std::int32_t id : {kL0, kL1, kL2}) d.DeleteObject(id);
    undo.Undo();
    // Undo pops the data it used, so the data position returns to the start.
    EXPECT_EQ(undo.Position(), 0u);
    // The second record overwrites the first's data and is what the next undo replays.
    undo.Record(ukDelete, Ids{kArc3});
    // The new entry starts at position 0 and overwrites the earlier data. The next undo must
    // replay only arc 3.
    EXPECT_EQ(undo.Entries().back().Position, 0);
    d.DeleteObject(kArc3);
    undo.Undo();
    EXPECT_NE(d.GetObject(kArc3), nullptr);
    // L0, L1 and L2 came back on the first undo, and arc 3 on the second, so all seven objects are
    // present.
    EXPECT_EQ(d.ObjectsCount(), 7);
}

TEST(Undo, ClearKeepsTheDataPosition) {
    TPZ_01Cmp2D d;
    Fill(d);
    TUndoRedo undo(d);
    undo.Record(ukDelete, Ids{kL0});
    std::size_t at = undo.Position();
    // `Clear` drops the entries but not the data position. The next record starts where the data
    // ended.
    undo.Clear();
    EXPECT_TRUE(undo.Entries().empty());
    undo.Record(ukDelete, Ids{kL1});
    EXPECT_EQ(undo.Entries().back().Position, static_cast<std::int64_t>(at));
}

TEST(Undo, DeletingAnObjectThatIsGoneFailsAndDropsTheEntry) {
    TPZ_01Cmp2D d;
    Fill(d);
    TUndoRedo undo(d);
    std::int32_t id = NewLine(d);
    undo.Record(ukCreate, Ids{id});
    d.DeleteObject(id);
    // Undoing a create deletes the listed ID, which is already gone. The drawing's delete throws.
    try {
        undo.Undo();
        FAIL();
    } catch (const ECADListObjNotFound& e) {
        EXPECT_STREQ(e.what(), "TCADCmp.DeleteObject: No object found");
    }
    // The entry is removed even when its replay throws.
    EXPECT_TRUE(undo.Entries().empty());
}

TEST(Undo, RecordingStopsAtAMissingObjectAndRestoreSkipsGoneOnes) {
    TPZ_01Cmp2D d;
    Fill(d);
    TUndoRedo undo(d);
    // ID 99 does not exist. Recording stops there, so L1 after it is not saved.
    undo.Record(ukTrimLines, Ids{kL0, 99, kL1});
    Move(d, kL0, 5);
    Move(d, kL1, 5);
    undo.Undo();
    // L0 came back; the data ended at the missing ID, so L1 stays moved.
    EXPECT_EQ(dynamic_cast<TPrimitive2D*>(d.GetObject(kL0))->ControlPoints.Get(1).X, 10);
    EXPECT_EQ(dynamic_cast<TPrimitive2D*>(d.GetObject(kL1))->ControlPoints.Get(1).X, 5);
}

TEST(Undo, ReAddedBlockReferenceFindsItsSourceBlock) {
    TPZ_01Cmp2D d;
    // The source block holds one line. The reference placed from it counts as one use of the
    // block.
    TSourceBlock2D* b = d.AddSourceBlock(
        -1, std::make_unique<TSourceBlock2D>(
                0, "B", std::vector<TGraphicObject*>{new TLine2D(0, Point2D(0, 0), Point2D(1, 1))}));
    std::int32_t id = d.AddObject(-1, std::make_unique<TBlock2D>(0, b))->ID;
    TUndoRedo undo(d);
    undo.Record(ukDelete, Ids{id});
    d.DeleteObject(id);
    // Deleting the reference releases its use of the block.
    EXPECT_EQ(b->References, 0);
    undo.Undo();
    ASSERT_NE(d.GetObject(id), nullptr);
    EXPECT_EQ(dynamic_cast<TBlock2D*>(d.GetObject(id))->SourceBlock(), b);
    // The re-added reference is linked to the same block again and takes back its use.
    EXPECT_EQ(b->References, 1);
}

}  // namespace
}  // namespace vornik

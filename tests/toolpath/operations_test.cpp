/*
 * Tests for TOpManager: the added counter, the family check, moving operations, and saving and
 * loading the operation block byte for byte, both alone and inside a drawing file.
 * LaserCutOperation builds an operation that carries a comment, a chain and a toolpath with an
 * arc, so that a round trip covers each of them. Saved writes a manager's block to bytes so that
 * two saves can be compared directly.
 */
#include "toolpath/operations.h"
#include "geometry/exceptions.h"
#include "model/drawing.h"
#include "model/primitives.h"

#include <gtest/gtest.h>

using namespace vornik;

namespace {

std::unique_ptr<TOpManagerField> LaserCutOperation() {
    auto op = std::make_unique<TOpManagerField>(kOpLaserCut);
    op->Params->CompSide = -1;
    op->Params->CompOffset = 0.1;
    // The non-ASCII letter checks that the comment survives saving and loading unchanged.
    op->Comment = "outer cut é";
    TCatena chain;
    chain.Id = 4;
    chain.Closed = true;
    for (auto [x, y] : {std::pair{0.0, 0.0}, {10.0, 0.0}, {10.0, 10.0}, {0.0, 0.0}})
        chain.AddVertex(TAVertice({x, y}, {0, 0}));
    op->Chains.Chains.push_back(chain);
    // ReverseAll is set on the chain list while the chain's own Reversed stays false; the round
    // trip checks both.
    op->Chains.ReverseAll = true;
    TCurvaNci3d curve;
    curve.Id = 4;
    curve.Flags = 1;
    curve.AddVertex(TAVertice3d(TSpacePoint{0, -0.1, 0}));
    curve.AddVertex(TAVertice3d(kArcCCW, {10, -0.1, 0}, {5, 5, 0}, 0));
    op->Toolpath.push_back(curve);
    return op;
}

std::vector<std::uint8_t> Saved(const TOpManager& m) {
    TStreamWriter w;
    m.SaveOperations(w);
    return w.Bytes();
}

}  // namespace

// AddedCount starts at -1, reaches 0 after one Add, and is not lowered by Remove.
TEST(OpManager, AddRemoveAndCounter) {
    TOpManager m;
    EXPECT_EQ(m.AddedCount, -1);
    m.Add(LaserCutOperation());
    m.Remove(0);
    EXPECT_EQ(m.AddedCount, 0);
    EXPECT_TRUE(m.Operations.empty());
}

// Laser cut and laser pocket together pass; adding a contour fails; disabling that contour passes
// again, so disabled operations are not counted.
TEST(OpManager, FamilyCheck) {
    TOpManager m;
    m.Add(std::make_unique<TOpManagerField>(kOpLaserCut));
    m.Add(std::make_unique<TOpManagerField>(kOpLaserPocket));
    EXPECT_TRUE(m.FamilyCheck());
    m.Add(std::make_unique<TOpManagerField>(kOpContour));
    EXPECT_FALSE(m.FamilyCheck());
    m.Operations.back()->Disabled = 1;
    EXPECT_TRUE(m.FamilyCheck());
}

TEST(OpManager, DragAndDrop) {
    TOpManager m;
    for (auto kind : {kOpLaserCut, kOpLaserPocket, kOpLaserEngrave}) m.Add(std::make_unique<TOpManagerField>(kind));
    // Moving index 0 to 2 shifts the other two down; moving it back restores the first order.
    m.Move(0, 2);
    EXPECT_EQ(m.Operations[2]->Kind, kOpLaserCut);
    m.Move(2, 0);
    EXPECT_EQ(m.Operations[0]->Kind, kOpLaserCut);
    EXPECT_EQ(m.Operations[1]->Kind, kOpLaserPocket);
    EXPECT_EQ(m.Next(*m.Operations[2]), nullptr);
    EXPECT_EQ(m.Previous(*m.Operations[1]), m.Operations[0].get());
}

// Saves an enabled laser cut and a disabled pocket, loads them into a new manager and saves that
// again. The second save must match the first byte for byte.
TEST(OpManager, BlockRoundTripsByteExactly) {
    TOpManager m;
    m.Add(LaserCutOperation());
    auto disabled = std::make_unique<TOpManagerField>(kOpLaserPocket);
    disabled->Disabled = 1;
    m.Add(std::move(disabled));
    const auto bytes = Saved(m);
    TOpManager back;
    TStreamReader r(bytes);
    back.LoadOperations(r, {});
    EXPECT_TRUE(r.AtEnd());
    ASSERT_EQ(back.Operations.size(), 2u);
    const auto& op = *back.Operations[0];
    EXPECT_EQ(op.Kind, kOpLaserCut);
    EXPECT_EQ(op.Comment, "outer cut é");
    EXPECT_TRUE(op.Chains.ReverseAll);
    ASSERT_EQ(op.Chains.Count(), 1);
    EXPECT_FALSE(op.Chains.Chains[0].Reversed);
    ASSERT_EQ(op.Toolpath.size(), 1u);
    EXPECT_EQ(op.Toolpath[0].Vertices[1].Kind, kArcCCW);
    EXPECT_EQ(back.Operations[1]->Disabled, 1);
    EXPECT_EQ(Saved(back), bytes);
}

TEST(OpManager, BrokenBlockIsInvalid) {
    TOpManager m;
    m.Add(LaserCutOperation());
    auto bytes = Saved(m);
    // Dropping the last 3 bytes must make loading throw ECADFileNotValid with the invalid-stream
    // message.
    bytes.resize(bytes.size() - 3);
    TOpManager back;
    TStreamReader r(bytes);
    try {
        back.LoadOperations(r, {});
        ADD_FAILURE();
    } catch (const ECADFileNotValid& e) {
        EXPECT_STREQ(e.what(), "LoadFromStream: Invalid stream.");
    }
}

TEST(OpManager, DrawingFileCarriesTheOperations) {
    TOpManager m;
    m.Add(LaserCutOperation());
    TPZ_01Cmp2D drawing;
    // The drawing writes the operations of the manager it points to, and on loading fills the
    // manager set on the receiving drawing. Saving that drawing again must give the same bytes.
    drawing.Operations = &m;
    drawing.AddObject(-1, std::make_unique<TLine2D>(0, TPoint2D(0, 0), TPoint2D(10, 0)));
    TStreamWriter w;
    drawing.SaveToStream(w);
    TOpManager loaded;
    TPZ_01Cmp2D back;
    back.Operations = &loaded;
    TStreamReader r(w.Bytes());
    back.LoadFromStream(r, false);
    ASSERT_EQ(loaded.Operations.size(), 1u);
    EXPECT_EQ(loaded.Operations[0]->Comment, "outer cut é");
    TStreamWriter again;
    back.SaveToStream(again);
    EXPECT_EQ(again.Bytes(), w.Bytes());
}

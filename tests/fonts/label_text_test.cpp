/*
 * Tests stroke-font labels, where a label's list of text entries becomes polylines held in one
 * container, either in a drawing or in a laser operation. Expected counts come from PolylinesOf,
 * which draws each entry on its own. The tests then check that applying a label leaves exactly one
 * container with those polylines and the expected vertical extent. Other tests cover adding and
 * removing entries, replacing the container when the label is applied again, relinking after a
 * reload, byte-identical save round trips, and a GRBL laser program whose feed moves span the
 * text's box. One font object, loaded on first use, is shared by every test.
 */
#include "fonts/label_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "config/paths.h"
#include "model/stroke_font.h"
#include "model/vector_text.h"
#include "nc/gcode_reader.h"
#include "nc/operation_view.h"
#include "nc/program.h"
#include "test_support.h"
#include "toolpath/label_chains.h"
#include "toolpath/laser_cut.h"
#include "toolpath/new_operation.h"

using namespace vornik;

namespace {

const std::filesystem::path kShare = ProgramFolder();

const TVectFont& RomanS() {
    // The unique_ptr is released into a function-local static, so the font is loaded once on first
    // call and kept for the rest of the run.
    static const TVectFont* font = LoadStrokeFontByName(kShare, "RomanS").release();
    return *font;
}

// The default height 10 and spacing 1 are the values AddEntry gives a new entry, as the test of
// the minus and plus actions shows.
TDatiEtichetta Entry(std::string text, float x, float y, float height = 10, float spacing = 1) {
    return {std::move(text), x, y, height, spacing};
}

// The polylines one entry gives on its own.
int PolylinesOf(const TDatiEtichetta& entry) {
    // A new label starts with one default entry. Assigning Entries replaces that entry, so the
    // count comes from this entry alone.
    TEtichetta label(0);
    label.Entries = {entry};
    return LabelGeometry(label, RomanS()).PolylineCount();
}

int ContainerCount(const TPZ_01Cmp2D& drawing) {
    int n = 0;
    // typeid compares exact dynamic types, so only objects whose type is TContainer2D itself are
    // counted. The bool adds 0 or 1.
    drawing.Objects.ForEach([&](const TGraphicObject& o) { n += typeid(o) == typeid(TContainer2D); });
    return n;
}

// One parameterised case: the entries to apply, the expected polyline count, and the expected Y
// extent of the container's box, checked within 0.5.
struct LabelCase {
    std::string name;
    std::vector<TDatiEtichetta> entries;
    int polylines;      // -1: the sum of each entry's own
    double minY, maxY;  // the box of the container (ignored when empty)
};

class LabelGeometryCases : public ::testing::TestWithParam<LabelCase> {};

TEST_P(LabelGeometryCases, GivesTheEntriesPolylinesInOneContainer) {
    const LabelCase& c = GetParam();
    TEtichetta label(0);
    label.Entries = c.entries;
    TPZ_01Cmp2D drawing;
    // DrawingLabel hands back the drawing's single label by reference, and later calls return the
    // same object.
    TEtichetta& drawingLabel = DrawingLabel(drawing);
    drawingLabel.Entries = c.entries;
    ApplyLabel(drawingLabel, RomanS(), &drawing);
    ASSERT_NE(drawingLabel.Container, nullptr);
    int expected = c.polylines;
    // A count of -1 means the sum of each entry drawn alone. For TwoEntriesAAndB that is
    // PolylinesOf("A") plus PolylinesOf("B").
    if (expected < 0) {
        expected = 0;
        for (const auto& e : c.entries) expected += PolylinesOf(e);
    }
    EXPECT_EQ(drawingLabel.Container->Objects.Count(), expected);
    // Exactly one container is expected even when nothing is drawn, because an empty label still
    // adds its container.
    EXPECT_EQ(ContainerCount(drawing), 1);
    // The box is checked only when something was drawn.
    if (expected > 0) {
        EXPECT_NEAR(drawingLabel.Container->Box.FirstEdge.Y, c.minY, 0.5);
        EXPECT_NEAR(drawingLabel.Container->Box.SecondEdge.Y, c.maxY, 0.5);
    }
}

// Worked extents: HeightAndPlace draws height 4 on baseline Y 20, so the box runs from 20 to 24.
// TwoEntriesAAndB runs from B's baseline at -15 up to A's top at 10. Each case's name field
// becomes its test name.
INSTANTIATE_TEST_SUITE_P(Labels, LabelGeometryCases,
                         ::testing::Values(
                             // Nothing typed: an empty container, still added to the drawing.
                             LabelCase{"NewLabelNothingTyped", {TDatiEtichetta{}}, 0, 0, 0},
                             // No entries at all (after "-" on the only one).
                             LabelCase{"NoEntries", {}, 0, 0, 0},
                             // "A" on the baseline Y 0 and "B" 15 below: both letters, one container.
                             LabelCase{
                                 "TwoEntriesAAndB", {Entry("A", 0, 0), Entry("B", 0, -15)}, -1, -15, 10},
                             // Only spaces: the pen moves, nothing is drawn.
                             LabelCase{"OnlySpaces", {Entry("   ", 0, 0)}, 0, 0, 0},
                             // A larger entry on a raised baseline.
                             LabelCase{"HeightAndPlace", {Entry("H", 5, 20, 4)}, -1, 20, 24}),
                         [](const ::testing::TestParamInfo<LabelCase>& param) { return param.param.name; });

// Removing from a label with no entries leaves it at zero rather than failing. AddEntry then gives
// empty text at the origin with height 10 and spacing 1.
TEST(Label, MinusWithOneEntryLeavesNoneAndPlusAddsTheDefaults) {
    TEtichetta label(0);
    ASSERT_EQ(label.EntryCount(), 1);
    label.RemoveLastEntry();
    EXPECT_EQ(label.EntryCount(), 0);
    label.RemoveLastEntry();
    EXPECT_EQ(label.EntryCount(), 0);
    label.AddEntry();
    ASSERT_EQ(label.EntryCount(), 1);
    EXPECT_EQ(label.Entries[0], (TDatiEtichetta{"", 0, 0, 10, 1}));
}

TEST(Label, TwoEntriesDrawTheLettersAtTheirBaselines) {
    TEtichetta label(0);
    label.Entries = {Entry("A", 0, 0), Entry("B", 0, -15)};
    const auto geometry = LabelGeometry(label, RomanS());
    const int a = PolylinesOf(Entry("A", 0, 0));
    ASSERT_GT(a, 0);
    ASSERT_GT(geometry.PolylineCount(), a);
    // The container holds polylines in entry order, so the first a of them belong to "A" and the
    // rest to "B".
    int index = 0;
    geometry.Container->Objects.ForEach([&](const TGraphicObject& o) {
        // A reference dynamic_cast throws std::bad_cast if any object is not a polyline, which
        // fails the test.
        const auto& p = dynamic_cast<const TPolyline2D&>(o);
        for (const TPoint2D& q : p.ControlPoints.Points()) {
            // A must have Y of at least 0. B must have Y of at most -5, which is baseline -15 plus
            // height 10. Both checks allow 1e-9 of slack.
            if (index < a)
                EXPECT_GE(q.Y, -1e-9) << "A lies on or above Y 0";
            else
                EXPECT_LE(q.Y, -15 + 10 + 1e-9) << "B lies from Y -15 up";
        }
        ++index;
    });
}

TEST(Label, ReapplyingTheDrawingLabelReplacesItsContainer) {
    TPZ_01Cmp2D drawing;
    TEtichetta& label = DrawingLabel(drawing);
    // A label taken from a drawing is not an operation label.
    EXPECT_FALSE(label.ForOperation);
    label.Entries = {Entry("AB", 0, 0)};
    ApplyLabel(label, RomanS(), &drawing);
    const int objects = drawing.ObjectsCount();
    label.Entries[0].Text = "ABC";
    ApplyLabel(label, RomanS(), &drawing);
    // The text grows from "AB" to "ABC" but the object count stays the same, so the second apply
    // removed the old container before adding the new one.
    EXPECT_EQ(drawing.ObjectsCount(), objects);
    EXPECT_EQ(ContainerCount(drawing), 1);
    EXPECT_EQ(label.Container->Objects.Count(), PolylinesOf(Entry("ABC", 0, 0)));
    EXPECT_EQ(&DrawingLabel(drawing), &label) << "one label per drawing";
}

TEST(Label, DeletingTheContainerByHandThenApplyingAddsANewOne) {
    TPZ_01Cmp2D drawing;
    TEtichetta& label = DrawingLabel(drawing);
    label.Entries = {Entry("X", 0, 0)};
    ApplyLabel(label, RomanS(), &drawing);
    // Deleting the container through the drawing clears the label's pointer. The next ApplyLabel
    // therefore adds a container instead of replacing the deleted one.
    drawing.DeleteObject(label.Container->ID);
    EXPECT_EQ(label.Container, nullptr);
    ApplyLabel(label, RomanS(), &drawing);
    EXPECT_EQ(ContainerCount(drawing), 1);
}

TEST(Label, DrawingWithALabelReopensByteForByteAndReapplyReplaces) {
    test::TempDir dir;
    TPZ_01Cmp2D drawing;
    TEtichetta& label = DrawingLabel(drawing);
    // Fractional positions, heights and spacings check that the saved floats read back equal.
    label.Entries = {Entry("Plate 7", 1.5f, 2.25f, 6, 0.5f), Entry("\xC9t\xE9", -3, -12, 4, 1)};
    label.FontIndex = 3;
    ApplyLabel(label, RomanS(), &drawing);
    drawing.SaveToFile(dir / "a.tvd");

    TPZ_01Cmp2D reopened;
    reopened.LoadFromFile(dir / "a.tvd", false);
    ASSERT_NE(reopened.Label, nullptr);
    EXPECT_EQ(reopened.Label->Entries, label.Entries);
    EXPECT_EQ(reopened.Label->FontIndex, 3);
    reopened.SaveToFile(dir / "b.tvd");
    // Comparing the text of the first save with the save of the reloaded drawing proves that load
    // followed by save changes nothing.
    EXPECT_EQ(test::ReadText(dir / "a.tvd"), test::ReadText(dir / "b.tvd"));

    // The reopened label finds its container again, so applying replaces it.
    TEtichetta& again = DrawingLabel(reopened);
    // Relinking must succeed so that the following apply replaces the existing container, which
    // keeps the object count unchanged.
    EXPECT_TRUE(RelinkLabelContainer(reopened, again, RomanS()));
    const int objects = reopened.ObjectsCount();
    ApplyLabel(again, RomanS(), &reopened);
    EXPECT_EQ(reopened.ObjectsCount(), objects);
    EXPECT_EQ(ContainerCount(reopened), 1);
}

TEST(Label, RelinkFindsNothingWhenTheTextChanged) {
    TPZ_01Cmp2D drawing;
    TEtichetta& label = DrawingLabel(drawing);
    label.Entries = {Entry("AB", 0, 0)};
    ApplyLabel(label, RomanS(), &drawing);
    // The pointer is cleared by hand and the text changed, so the container drawn for "AB" no
    // longer matches the entries "AC".
    label.Container = nullptr;
    label.Entries[0].Text = "AC";
    EXPECT_FALSE(RelinkLabelContainer(drawing, label, RomanS()));
}

// Builds a labels laser operation whose label lives in the operation's parameters. ApplyLabel is
// called with no drawing, and SetLabelChains then builds the operation's chains from the
// container. The laser values only need to be valid for the cut.
std::unique_ptr<TOpManagerField> LabelsOperation(std::vector<TDatiEtichetta> entries) {
    TDatiLaser laser;
    laser.Diameter = 0.2;
    laser.Feedrate = 1200;
    laser.Power = 800;
    auto op = NewLaserOperation(kOpLabels, laser);
    op->Params->Labels->Entries = std::move(entries);
    ApplyLabel(*op->Params->Labels, RomanS(), nullptr);
    SetLabelChains(*op);
    return op;
}

TEST(LabelOperation, ApplyTurnsThePolylinesIntoChainsAndKeepsTheDrawingUntouched) {
    auto op = LabelsOperation({Entry("HI", 0, 0)});
    ASSERT_NE(op->Params->Labels->Container, nullptr);
    // One chain is expected for each polyline in the label's container.
    EXPECT_EQ(op->Chains.Count(), op->Params->Labels->Container->Objects.Count());
    EXPECT_GT(op->Chains.Count(), 0);
    // Applying again replaces the chains instead of adding to them.
    const int chains = op->Chains.Count();
    ApplyLabel(*op->Params->Labels, RomanS(), nullptr);
    SetLabelChains(*op);
    EXPECT_EQ(op->Chains.Count(), chains);
    // Nothing typed: no chains.
    op->Params->Labels->Entries = {TDatiEtichetta{}};
    ApplyLabel(*op->Params->Labels, RomanS(), nullptr);
    SetLabelChains(*op);
    EXPECT_EQ(op->Chains.Count(), 0);
}

TEST(LabelOperation, OperationsBlockRoundTripsByteForByte) {
    test::TempDir dir;
    TOpManager operations;
    TPZ_01Cmp2D drawing;
    drawing.Operations = &operations;
    // The second entry has empty text, so the round trip also covers an entry that draws nothing.
    auto op = LabelsOperation({Entry("N1", 10, 10, 5, 1), Entry("", 0, 0)});
    op->Params->Labels->FontIndex = 2;
    NullProgress progress;
    // The cut is run and Computed is set before saving, so the round trip covers a computed
    // operation.
    ASSERT_TRUE(TLaserCut(*op, progress, 0.0001, 0.0025).Run().Ok);
    op->Computed = 1;
    operations.Add(std::move(op));
    drawing.SaveToFile(dir / "a.tvd");

    TOpManager readOps;
    TPZ_01Cmp2D reopened;
    reopened.Operations = &readOps;
    reopened.LoadFromFile(dir / "a.tvd", false);
    ASSERT_EQ(readOps.Operations.size(), 1u);
    const TEtichetta& read = *readOps.Operations[0]->Params->Labels;
    EXPECT_EQ(read.Entries, operations.Operations[0]->Params->Labels->Entries);
    EXPECT_EQ(read.FontIndex, 2);
    // The read label must come back flagged as an operation label.
    EXPECT_TRUE(read.ForOperation);
    reopened.SaveToFile(dir / "b.tvd");
    EXPECT_EQ(test::ReadText(dir / "a.tvd"), test::ReadText(dir / "b.tvd"));
}

// Writes the operation with the shipped GRBL laser post-processor and reads the file back with the
// matching reader. The X and Y of every feed move are collected, and their extent must equal the
// container's box within 0.01.
TEST(LabelOperation, GrblLaserProgramReadsBackWithTheTextsExtents) {
    auto op = LabelsOperation({Entry("LT", 10, 20, 8, 1)});
    op->Params->CompSide = 0;  // on the strokes: the program covers the text's own box
    NullProgress progress;
    ASSERT_TRUE(TLaserCut(*op, progress, 0.0001, 0.0025).Run().Ok);
    const TRect2D box = op->Params->Labels->Container->Box;

    test::TempDir dir;
    const std::filesystem::path shipped = VORNIK_SOURCE_DIR "/resources";
    TScriveGCode writer;
    writer.Load(shipped, "GRBL_Laser_mm", true, 0.0001);
    writer.SetOutputFileName(dir / "out.nc");
    ASSERT_TRUE(WriteOneOperation(writer, ProgramView(*op), progress).Saved);

    TLeggeGCode reader;
    reader.Load(shipped, "GRBL_Laser_mm", true, 0.0001);
    std::istringstream program(test::ReadText(dir / "out.nc"));
    std::string line;
    // The bounds start at ±1e9 so the first feed move sets each of them. The feeds count guards
    // against a program with no feed moves.
    double left = 1e9, bottom = 1e9, right = -1e9, top = -1e9;
    int feeds = 0;
    while (std::getline(program, line)) {
        // Lines the reader rejects, and moves in any mode other than 1, are skipped.
        if (!reader.ReadLine(line) || reader.Mode != 1) continue;
        ++feeds;
        left = std::min(left, reader.X), right = std::max(right, reader.X);
        bottom = std::min(bottom, reader.Y), top = std::max(top, reader.Y);
    }
    ASSERT_GT(feeds, 0);
    EXPECT_NEAR(left, box.FirstEdge.X, 0.01);
    EXPECT_NEAR(bottom, box.FirstEdge.Y, 0.01);
    EXPECT_NEAR(right, box.SecondEdge.X, 0.01);
    EXPECT_NEAR(top, box.SecondEdge.Y, 0.01);
    EXPECT_NEAR(bottom, 20, 0.01) << "L and T stand on the baseline";
}

}  // namespace

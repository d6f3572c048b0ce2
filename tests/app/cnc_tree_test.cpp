/*
 * Tests the main window's CNC operations tree and G-code output, with FakeDialogs answering every
 * dialog and recording each message as "caption|text". The Machining fixture adds operations
 * straight into the operation manager and rebuilds the tree, so root child i stands for operation
 * i. The tests then reorder, toggle, rename and delete operations through TCncTree and read back
 * node captions, images and menus. They also check that saving and writing a program produce files
 * identical to golden files, and which messages a refused output command shows.
 */
#include "app/machining/cnc_tree.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <filesystem>

#include "app/apply_language.h"
#include "app/command_panel/command_panel.h"
#include "app/gcode_editor/gcode_editor.h"
#include "app/gcode_editor/gcode_view.h"
#include "app/machining/gcode_output.h"
#include "app/main_window.h"
#include "fake_dialogs.h"
#include "window_fixture.h"
#include "model/drawing.h"
#include "model/primitives.h"
#include "nc/gcode_writer.h"
#include "test_support.h"

using namespace vornik;

namespace {

// A drawing with one calculated laser cut, as `vornik-cli cut` writes it.
const std::filesystem::path kCutPart = VORNIK_SOURCE_DIR "/tests/golden/info/with_operation/part.tvd";

struct Machining : test::WindowFixture {
    QString Path(const char* name) const { return QString::fromStdString((dir.path() / name).string()); }
    QTreeWidget& Tree() { return *w->findChild<QTreeWidget*>("TreeCnc"); }
    // Relies on the tree listing operations in the manager's order; the drag and drop test checks
    // this by matching captions against comments.
    QTreeWidgetItem* OpNode(int i) { return w->CncTree().Root()->child(i); }
    TOpManager& Ops() { return w->Operations(); }
    // Adds an operation of `kind` with a comment naming it, as a calculation would.
    TOpManagerField& AddOp(std::uint8_t kind, const char* comment) {
        auto op = std::make_unique<TOpManagerField>(kind);
        op->Comment = comment;
        // Add takes ownership and returns a reference to the stored operation, which tests keep
        // and pass back to the tree later.
        auto& added = Ops().Add(std::move(op));
        // Rebuilt after every add, so OpNode sees the new operation before any test reads the
        // tree.
        w->CncTree().Rebuild();
        return added;
    }
    // Lists the comments in Operations order; reorder tests compare it against the expected
    // sequence.
    std::vector<std::string> Comments() {
        std::vector<std::string> out;
        for (const auto& op : Ops().Operations) out.push_back(op->Comment);
        return out;
    }
    // The image index sits as an int under kImageRole in column 0.
    int Image(QTreeWidgetItem* item) { return item->data(0, TCncTree::kImageRole).toInt(); }
};

}  // namespace

TEST_F(Machining, OpeningADrawingWithOperationsFillsTheTreeAndSavingKeepsThemByteForByte) {
    // False opens rather than merges; the merge tests pass true.
    w->OpenGeo(QString::fromStdString(kCutPart.string()), false);
    ASSERT_EQ(Ops().Operations.size(), 1u);
    const TOpManagerField& op = *Ops().Operations[0];
    EXPECT_EQ(op.Kind, kOpLaserCut);
    EXPECT_EQ(w->CncTree().Root()->childCount(), 1);
    // The operation node's caption is the same text OperationDescription gives for the operation.
    EXPECT_EQ(OpNode(0)->text(0), Q(OperationDescription(op, language, config)));
    // The second child is the toolpath node, whose caption carries the vertex count; the next
    // check rules out a count of 0.
    EXPECT_EQ(OpNode(0)->child(1)->text(0), QString("Toolpath (%1)").arg(ToolpathVertexCount(op.Toolpath)));
    EXPECT_GT(ToolpathVertexCount(op.Toolpath), 0u);
    // Opening a drawing with operations brings the CNC tab to the front.
    EXPECT_EQ(w->findChild<QTabWidget*>("tabsTree")->currentWidget()->objectName(), "tabCnc");

    // Save As without a change writes the same file, operations block included.
    dialogs.Files.push_back(Path("copy.tvd"));
    // True makes this Save As, which takes its path from the queued dialog answer.
    w->SaveDrawing(true);
    EXPECT_EQ(test::ReadText(dir.path() / "copy.tvd"), test::ReadText(kCutPart));
}

// The status bar names the layer new objects go on: the opened file's.
TEST_F(Machining, OpeningADrawingShowsItsCurrentLayer) {
    w->OpenGeo(QStringLiteral(VORNIK_SOURCE_DIR "/resources/samples/sample_part.tvd"), false);
    const int layer = w->Drawing().CurrentLayer;
    ASSERT_NE(layer, 0) << "the sample keeps another layer current";
    // The status text is string 309, a space and the layer number; for layer 3 it reads "<309
    // text> 3".
    EXPECT_EQ(w->findChild<QAction*>("sbtLayer")->text(),
              Q(language.StringText("309")) + " " + QString::number(layer));
}

TEST_F(Machining, NewDrawingDeletesTheOperationsOnlyWhenTicked) {
    w->OpenGeo(QString::fromStdString(kCutPart.string()), false);
    // The fake clears the checkbox in the discard question and still answers Yes.
    dialogs.UncheckDiscardOperations = true;
    // The question is answered Yes, yet with the box unticked the operation and its node stay.
    ASSERT_TRUE(w->CancellatoTutto());
    EXPECT_EQ(Ops().Operations.size(), 1u);
    EXPECT_EQ(w->CncTree().Root()->childCount(), 1);
    dialogs.UncheckDiscardOperations = false;
    // An object is added so that NewDrawing asks instead of returning early, as it does on an
    // empty drawing.
    w->Drawing().AddObject(-1, std::make_unique<TLine2D>(-1, TPoint2D(0, 0), TPoint2D(1, 0)));
    w->NewDrawing();
    EXPECT_TRUE(Ops().Operations.empty());
    EXPECT_EQ(w->CncTree().Root()->childCount(), 0);
}

TEST_F(Machining, DeleteAllAsksAndAnOperationAddedThenDeletedLeavesTheCounterAtZero) {
    TOpManagerField& op = AddOp(kOpLaserCut, "a");
    // Removing the only operation added also brings AddedCount back to 0.
    w->CncTree().DeleteOperation(op);
    EXPECT_TRUE(Ops().Operations.empty());
    EXPECT_EQ(Ops().AddedCount, 0);
    AddOp(kOpLaserCut, "b");
    // The first confirmation is answered No and keeps the operation; the second finds no answer
    // queued and gets Yes.
    dialogs.Answers = {false};
    w->CncTree().OnDeleteAll();
    EXPECT_EQ(Ops().Operations.size(), 1u);
    w->CncTree().OnDeleteAll();
    EXPECT_TRUE(Ops().Operations.empty());
    // Both confirmations were shown, the refused one included.
    EXPECT_EQ(dialogs.Shown.size(), 2);
}

TEST_F(Machining, DragAndDropFollowsTheJobOrderRule) {
    AddOp(kOpLaserCut, "1");
    AddOp(kOpLaserPocket, "2");
    AddOp(kOpLaserCut, "3");
    // MoveOperation(from, to) puts the moved operation at the target index, here shifting "2" and
    // "3" up.
    w->CncTree().MoveOperation(0, 2);  // the first onto the third: it becomes the last
    EXPECT_EQ(Comments(), (std::vector<std::string>{"2", "3", "1"}));
    w->CncTree().MoveOperation(2, 0);  // and back: the third onto the first becomes the first
    EXPECT_EQ(Comments(), (std::vector<std::string>{"1", "2", "3"}));
    w->CncTree().MoveOperation(1, 1);  // onto itself: nothing
    EXPECT_EQ(Comments(), (std::vector<std::string>{"1", "2", "3"}));
    // Node captions end in the comment digit, which shows that the tree follows the new order too.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(OpNode(i)->text(0).endsWith(QString::number(i + 1)));
}

TEST_F(Machining, EnableDisableImagesAndTheRecalculationMark) {
    TOpManagerField& op = AddOp(kOpLaserCut, "");
    // A new operation node starts expanded and shows the expanded image.
    EXPECT_EQ(Image(OpNode(0)), TCncTree::kImageExpanded);
    EXPECT_TRUE(OpNode(0)->isExpanded());
    // Disabling sets Disabled, switches to the disabled image and collapses the node.
    w->CncTree().ToggleEnabled(op);
    EXPECT_TRUE(op.Disabled);
    EXPECT_EQ(Image(OpNode(0)), TCncTree::kImageDisabled);
    EXPECT_FALSE(OpNode(0)->isExpanded());
    w->CncTree().ToggleEnabled(op);
    EXPECT_EQ(Image(OpNode(0)), TCncTree::kImageExpanded);
    // Collapsing by hand switches the image, so the image follows the node's expansion state.
    OpNode(0)->setExpanded(false);
    EXPECT_EQ(Image(OpNode(0)), TCncTree::kImageCollapsed);

    op.NeedsRecalc = 1;  // a file of the oldest operation layout: toolpath dropped
    // Refresh redraws the node from the changed flag; the mark appears on its first child.
    w->CncTree().Refresh(op);
    EXPECT_EQ(Image(OpNode(0)->child(0)), TCncTree::kImageNeedsRecalc);
}

TEST_F(Machining, AnEditedCaptionIsSavedAsTheComment) {
    // The drawing needs an object; saving an empty one only warns.
    w->Drawing().AddObject(-1, std::make_unique<TLine2D>(-1, TPoint2D(0, 0), TPoint2D(1, 0)));
    TOpManagerField& op = AddOp(kOpLaserCut, "");
    const QString plain = OpNode(0)->text(0);
    // The comment is appended to the plain caption after a space.
    w->CncTree().SetComment(op, "outer frame");
    EXPECT_EQ(OpNode(0)->text(0), plain + " outer frame");
    dialogs.Files.push_back(Path("c.tvd"));
    w->SaveDrawing(true);
    // Reopening reads the comment back from the saved file.
    w->OpenGeo(Path("c.tvd"), false);
    ASSERT_EQ(Ops().Operations.size(), 1u);
    EXPECT_EQ(Ops().Operations[0]->Comment, "outer frame");
}

TEST_F(Machining, ContextMenusOfferTheItemsOfEachNode) {
    AddOp(kOpLaserEngrave, "");
    // Lists each action's object name, with "-" appended when the action is disabled.
    auto names = [&](QTreeWidgetItem* item) {
        // The caller owns the returned menu, so unique_ptr deletes it.
        std::unique_ptr<QMenu> menu(w->CncTree().BuildContextMenu(item, w.get()));
        QStringList out;
        for (QAction* a : menu->actions()) out << a->objectName() + (a->isEnabled() ? "" : "-");
        return out;
    };
    // Right-clicking empty space still offers post selection first.
    EXPECT_EQ(names(nullptr).first(), "mnuSelPost");
    EXPECT_EQ(names(w->CncTree().Root()), QStringList{"mnuSelPost"});
    const QStringList op = names(OpNode(0));
    EXPECT_TRUE(op.contains("mnuDelete"));
    EXPECT_TRUE(op.contains("mnuOpOnOff"));
    EXPECT_TRUE(op.contains("mnuTp2Geo-"));  // never for an engraving
    // The toolpath node has a menu of its own with three actions.
    EXPECT_EQ(names(OpNode(0)->child(1)).size(), 3);
}

namespace {

// A golden case folder holding part.tvd and the program the command line writes from it.
const std::filesystem::path kPostCase = VORNIK_SOURCE_DIR "/tests/golden/post/rect_GRBL_Laser_mm";

// A toolpath of one short cut, so the writer has something to write.
void GiveToolpath(TOpManagerField& op) {
    // Two vertices, from the origin to (10, 0, 0), give one 10-long move.
    TCurvaNci3d curve;
    curve.AddVertex(TAVertice3d{});
    TAVertice3d end{};
    end.Point = TSpacePoint{10, 0, 0};
    curve.AddVertex(end);
    op.Toolpath.push_back(curve);
}

}  // namespace

TEST_F(Machining, WritingFromTheWindowEqualsTheCommandLineProgram) {
    w->OpenGeo(QString::fromStdString((kPostCase / "part.tvd").string()), false);
    // The laser post is loaded explicitly, so the output is written with the same post as the
    // golden program.
    w->Writer().Load(config.DataFolder, "GRBL_Laser_mm", config.Unit, config.SystemTol);
    dialogs.Files.push_back(Path("part.nc"));
    // The run button takes its file name from the queued dialog answer.
    w->findChild<QToolButton*>("sbtRunPst")->click();
    // On failure, the joined messages show why the output was refused.
    EXPECT_TRUE(dialogs.Shown.isEmpty()) << dialogs.Shown.join("; ").toStdString();
    EXPECT_EQ(test::ReadText(dir.path() / "part.nc"), test::ReadText(kPostCase / "expected-out" / "part.nc"));
    // The folder of the written program is remembered with a trailing slash.
    EXPECT_EQ(config.FilePath_Cnc, dir.path().string() + "/");
    // The status message ends with the path that was written.
    EXPECT_TRUE(w->StatusMessage().endsWith(Path("part.nc")));
}

TEST_F(Machining, EveryRefusalOfTheOutputCommandShowsItsMessageAndLeavesNoFile) {
    // Each run clears the messages, queues one file answer, checks that no file was written and
    // returns the messages joined by "; ".
    auto run = [&](const TOpManagerField* one) {
        dialogs.Shown.clear();
        dialogs.Files = {Path("out.nc")};
        w->Output().Run(one);
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.nc"));
        return dialogs.Shown.join("; ");
    };
    // Nothing was ever added: no dialog, only the warning.
    EXPECT_EQ(run(nullptr), Q(language.StringText("406")) + "|" + Q(language.StringText("405")));
    // The queued file is still there, so no file dialog was shown.
    EXPECT_EQ(dialogs.Files.size(), 1u);

    // This cut has no toolpath yet, so the output would be empty.
    TOpManagerField& cut = AddOp(kOpLaserCut, "");
    EXPECT_EQ(run(nullptr),
              Q(language.StringText("450")) + "|" + Q(language.StringText("468")));  // empty output
    // With a toolpath the cut passes, and the added contour brings the 445-1 refusal.
    GiveToolpath(cut);
    TOpManagerField& contour = AddOp(kOpContour, "");
    GiveToolpath(contour);
    EXPECT_EQ(run(nullptr), Q(language.StringText("450")) + "|" + Q(language.StringText("445-1")));
    // The contour is removed so that only the engraving case is tested next.
    w->CncTree().DeleteOperation(contour);
    TOpManagerField& engraving = AddOp(kOpLaserEngrave, "");
    GiveToolpath(engraving);
    // The configured post (Mach2-3) is not of the laser dialect.
    EXPECT_EQ(run(&engraving), Q(language.StringText("450")) + "|" + Q(language.StringText("445-2")));
    // Cancelling the file dialog writes nothing and says nothing.
    dialogs.Shown.clear();
    // With no queued answer the save dialog returns an empty name, which the output treats as
    // cancelled.
    dialogs.Files.clear();
    // Run returns the written path, here empty.
    EXPECT_TRUE(w->Output().Run(&cut).isEmpty());
    EXPECT_TRUE(dialogs.Shown.isEmpty());
}

TEST_F(Machining, TheWrittenProgramOpensInTheExternalEditorWithTheFileAsItsOneArgument) {
    // AddOp returns the stored operation, so the toolpath goes onto the one in the manager.
    GiveToolpath(AddOp(kOpLaserCut, ""));
    config.UseExtEditor = true;
    config.ExtEditor = "my editor; rm -rf x";  // a program name, never a command line
    QString program;
    QStringList arguments;
    bool starts = true;
    // StartProgram is replaced so nothing is launched; it records program and arguments and
    // returns starts as the launch result.
    w->Output().StartProgram = [&](const QString& p, const QStringList& a) {
        program = p;
        arguments = a;
        return starts;
    };
    dialogs.Files = {Path("a.nc")};
    // Run returns the path of the program it wrote.
    ASSERT_EQ(w->Output().Run(nullptr), Path("a.nc"));
    // The configured text reaches StartProgram unchanged as the program, not split into parts.
    EXPECT_EQ(program, "my editor; rm -rf x");
    EXPECT_EQ(arguments, QStringList{Path("a.nc")});
    EXPECT_TRUE(dialogs.Shown.isEmpty());

    // A failed launch still leaves the written file and shows a single message containing string
    // 490.
    starts = false;
    dialogs.Files = {Path("b.nc")};
    w->Output().Run(nullptr);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "b.nc"));
    ASSERT_EQ(dialogs.Shown.size(), 1);
    EXPECT_TRUE(dialogs.Shown[0].contains(Q(language.StringText("490"))));
}

TEST_F(Machining, AWrittenProgramOpensInTheGCodeEditorAndEditNcOpensAChosenOne) {
    GiveToolpath(AddOp(kOpLaserCut, ""));
    dialogs.Files = {Path("w.nc")};
    ASSERT_EQ(w->Output().Run(nullptr), Path("w.nc"));
    // Writing the program creates the G-code editor window.
    ASSERT_TRUE(w->HasGCodeEditor());
    TfrmGCodeEditor& editor = w->GCodeEditor();
    EXPECT_EQ(editor.TabCount(), 1);  // the empty untitled tab took the file
    EXPECT_EQ(editor.TabFile(0), Path("w.nc"));
    // The loaded buffer has more than two lines, so the written program was read in, not just
    // named.
    EXPECT_GT(editor.Current()->Buffer().LineCount(), 2u);

    // A one-line file to open through the menu command.
    test::WriteText(dir.path() / "other.nc", "G0 X1\n");
    dialogs.Files = {Path("other.nc")};
    // mnuEditNc opens the file chosen in the dialog in a new tab and makes it current.
    w->findChild<QAction*>("mnuEditNc")->trigger();
    EXPECT_EQ(editor.TabCount(), 2);
    EXPECT_EQ(editor.Current()->LineText(0), "G0 X1");
    // Opening the file also remembers its folder.
    EXPECT_EQ(config.FilePath_Cnc, dir.path().string() + "/");
}

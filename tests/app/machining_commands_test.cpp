#include "app/machining/machining_commands.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "app/apply_language.h"
#include "app/cad_commands.h"
#include "app/command_panel/command_panel.h"
#include "app/machining/chain_dialog.h"
#include "app/machining/cnc_tree.h"
#include "app/machining/laser_sheets.h"
#include "app/machining/lead_dialog.h"
#include "app/machining/machining_display.h"
#include "app/machining/points_along.h"
#include "app/machining/tab_dialog.h"
#include "app/main_window.h"
#include "cli/commands.h"
#include "config/paths.h"
#include "drafting/view_port.h"
#include "fake_dialogs.h"
#include "model/drawing.h"
#include "model/primitives.h"
#include "model/undo.h"
#include "test_support.h"
#include "view/pz_scene.h"

using namespace vornik;

namespace {

const std::filesystem::path kResources = VORNIK_SOURCE_DIR "/resources";
const std::filesystem::path kSamplePart = kResources / "samples" / "sample_part.tvd";
// A drawing with one calculated laser cut (lead-in, a tab), as `vornik-cli cut` writes it.
const std::filesystem::path kCutPart = VORNIK_SOURCE_DIR "/tests/golden/info/with_operation/part.tvd";

struct MachiningWindow : ::testing::Test {
    test::TempDir dir;
    TAppConfig config{dir.path()};
    TLanguage language;
    test::FakeDialogs dialogs;
    std::unique_ptr<TfrmMain> w;

    MachiningWindow() {
        // The data folder as the program seeds it: posts and tool libraries.
        for (const char* sub : {"pst", "tools"}) {
            std::filesystem::create_directories(dir.path() / sub);
            std::filesystem::copy(
                kResources / sub, dir.path() / sub,
                std::filesystem::copy_options::overwrite_existing | std::filesystem::copy_options::recursive);
        }
        language.Open(kResources, "languages/english");
        w = std::make_unique<TfrmMain>(config, language, nullptr, &dialogs, false);
        w->ToolWin().ProgramFolder = kResources;
        dialogs.Shown.clear();
    }
    TMachiningCommands& M() { return w->Machining(); }
    TLaserSheets& S() { return M().Sheets(); }
    TOpManager& Ops() { return w->Operations(); }
    std::filesystem::path Path(const char* name) const { return dir.path() / name; }
    QString QPath(const char* name) const { return QString::fromStdString(Path(name).string()); }

    // Clicks Calculate on the sheet and waits for the result to be applied.
    void CalculateAndWait(QPushButton* button) {
        QSignalSpy done(&M(), &TMachiningCommands::CalculationFinished);
        button->click();
        ASSERT_TRUE(M().Calculating());
        ASSERT_TRUE(done.count() > 0 || done.wait(600000));
        EXPECT_FALSE(M().Calculating());
    }
    // Waits for the time estimate to reach the status area (it is started
    // once the result is shown, and runs on a worker).
    void WaitForEstimate() {
        QSignalSpy shown(&M(), &TMachiningCommands::EstimateShown);
        ASSERT_TRUE(shown.wait(600000));
    }
    // A vornik-cli subcommand on this test's data folder; its standard output.
    std::string Cli(int (*run)(const std::vector<std::string>&, cli::CliEnv&),
                    std::vector<std::string> args) {
        std::ostringstream out, err;
        cli::CliEnv env{out, err, ProgramFolder(), dir.path()};
        EXPECT_EQ(run(args, env), 0) << err.str();
        return out.str();
    }
    // The operations of a drawing file as `vornik-cli info --json` lists them.
    std::string OperationsJson(const std::filesystem::path& file) {
        const std::string json = Cli(cli::RunInfo, {"--json", file.string()});
        const auto at = json.find("\"operations\":");
        return at == std::string::npos ? json : json.substr(at);
    }
    // Places a tab at `cursor` with the placement task, as a click in the view does.
    void PlaceTabAt(double x, double y) {
        M().TabDialog().sbtTabPos->click();
        TPZ_00Prog& prog = w->Cad().Prog();
        prog.SetCursorPoint(Point2D(x, y));
        prog.DispatchEvent(cevMouseMove, kButtonNone, 0, 0);
        prog.DispatchEvent(cevMouseDown, kButtonLeft, 0, 0);
        prog.PostUserEvent(ucDone);
    }
    // A 200 x 200 square of four lines at the origin.
    void DrawSquare(double side) {
        TPZ_01Cmp2D& d = w->Drawing();
        const double pts[5][2] = {{0, 0}, {side, 0}, {side, side}, {0, side}, {0, 0}};
        for (int i = 0; i < 4; ++i)
            d.AddObject(-1, std::make_unique<TLine2D>(-1, Point2D(pts[i][0], pts[i][1]),
                                                      Point2D(pts[i + 1][0], pts[i + 1][1])));
    }
};

void ExpectSameToolpath(const TNcList& a, const TNcList& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t c = 0; c < a.size(); ++c) {
        ASSERT_EQ(a[c].Vertices.size(), b[c].Vertices.size()) << "curve " << c;
        EXPECT_EQ(a[c].KindCode, b[c].KindCode) << "curve " << c;
        for (std::size_t v = 0; v < a[c].Vertices.size(); ++v) {
            const TAVertice3d &p = a[c].Vertices[v], &q = b[c].Vertices[v];
            EXPECT_EQ(p.Kind, q.Kind) << c << "/" << v;
            EXPECT_EQ(p.Point.X, q.Point.X) << c << "/" << v;
            EXPECT_EQ(p.Point.Y, q.Point.Y) << c << "/" << v;
            EXPECT_EQ(p.Point.Z, q.Point.Z) << c << "/" << v;
            EXPECT_EQ(p.Center.X, q.Center.X) << c << "/" << v;
            EXPECT_EQ(p.Center.Y, q.Center.Y) << c << "/" << v;
        }
    }
}

TNcList ToolpathOfFile(const std::filesystem::path& file) {
    TOpManager ops;
    TPZ_01Cmp2D drawing;
    drawing.Operations = &ops;
    drawing.LoadFromFile(file, false);
    EXPECT_EQ(ops.Operations.size(), 1u);
    return ops.Operations.empty() ? TNcList() : ops.Operations.front()->Toolpath;
}

}  // namespace

// The whole job in the window: a laser cut of the sample part with a kerf, a
// lead-in and a tab; its toolpath is the command line's, vertex for vertex,
// and the saved operation reads back as the command line's does.
TEST_F(MachiningWindow, LaserCutOfTheSamplePartEqualsTheCommandLines) {
    w->OpenGeo(QString::fromStdString(kSamplePart.string()), false);
    w->findChild<QAction*>("mnuCncLaserCut")->trigger();
    ASSERT_NE(M().Current(), nullptr);
    EXPECT_TRUE(M().CurrentIsNew());
    EXPECT_TRUE(w->ToolWin().IsShowing());
    S().sbtChainAll->click();
    ASSERT_GT(M().Current()->Chains.Count(), 0);
    EXPECT_EQ(S().lblChainCount->text().split(' ').front().toInt(), M().Current()->Chains.ClosedCount());
    EXPECT_EQ(M().Display().ChainArrows(), M().Current()->Chains.Count());
    S().txtCCOffset->setText("0.1");
    // A straight lead-in of 2.
    S().sbtCutEntExi->click();
    TFresaEntryExit& lead = M().LeadDialog();
    ASSERT_TRUE(lead.isVisible());
    lead.cboEntryType->setCurrentIndex(1);
    lead.txtEntryLength->setText("2");
    lead.sbtEntExiClose->click();
    EXPECT_FALSE(lead.isVisible());
    EXPECT_EQ(S().sbtCutEntExi->text(), "In 2");
    EXPECT_TRUE(S().sbtCutEntExi->isChecked());
    // A tab below the part's bottom edge.
    S().chkLasMakeTab->setChecked(true);
    S().sbtLasCncTab->click();
    PlaceTabAt(50, -1);
    ASSERT_EQ(M().Current()->Params->Tabs.Tabs.size(), 1u);
    EXPECT_EQ(M().TabDialog().lstTabs->count(), 1);
    EXPECT_EQ(M().Display().TabMarkers(), 1);

    CalculateAndWait(S().sbtlasCutCalculate);
    ASSERT_EQ(Ops().Operations.size(), 1u);
    const TOpManagerField& op = *Ops().Operations.front();
    EXPECT_FALSE(w->ToolWin().IsShowing());
    EXPECT_EQ(op.PathShown, 1);
    EXPECT_EQ(Ops().AddedCount, 0);
    QTreeWidgetItem* node = w->CncTree().Root()->child(0);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->child(1)->text(0), QString("Toolpath (%1)").arg(ToolpathVertexCount(op.Toolpath)));
    EXPECT_GT(ToolpathVertexCount(op.Toolpath), 0u);
    EXPECT_GT(w->Scene().ToolpathContainer.SegmentCount(), 0u);
    WaitForEstimate();
    EXPECT_TRUE(w->StatusMessage().startsWith("Estimated time:")) << w->StatusMessage().toStdString();
    // The cut's rapid travel and its order follow the estimate.
    EXPECT_TRUE(w->StatusMessage().contains("Travel: ")) << w->StatusMessage().toStdString();
    EXPECT_TRUE(w->StatusMessage().endsWith("(Inner first, short travel)")) << w->StatusMessage().toStdString();

    // A new operation plans the short inner-first order; the command line asks for it.
    Cli(cli::RunCut, {"--kerf", "0.1", "--lead-in", "line:2", "--tabs", "50,-1", "--order", "shortest", "-o",
                      Path("cli.tvd").string(), kSamplePart.string()});
    ExpectSameToolpath(op.Toolpath, ToolpathOfFile(Path("cli.tvd")));

    dialogs.Files.push_back(QPath("window.tvd"));
    w->SaveDrawing(true);
    EXPECT_EQ(OperationsJson(Path("window.tvd")), OperationsJson(Path("cli.tvd")));
    // Reopened, the operation is the one saved.
    w->OpenGeo(QPath("window.tvd"), false);
    ASSERT_EQ(Ops().Operations.size(), 1u);
    ExpectSameToolpath(Ops().Operations.front()->Toolpath, ToolpathOfFile(Path("cli.tvd")));
}

// Escape on the panel stops a long pocket: no operation is added, the
// message says so, and the next Calculate runs to the end. Stopping the
// recalculation of an operation keeps the toolpath it had.
TEST_F(MachiningWindow, EscapeStopsALongPocketAndTheNextCalculateFinishes) {
    DrawSquare(200);
    ASSERT_TRUE(M().NewOperation(kOpLaserPocket));
    S().sbtChainAll->click();
    S().cboLasPocType->setCurrentIndex(1);  // rings
    S().txtLasPocStepOverPer->setText("0.5");
    {
        QSignalSpy done(&M(), &TMachiningCommands::CalculationFinished);
        S().sbtLasPocCalculate->click();
        ASSERT_TRUE(M().Calculating());
        EXPECT_FALSE(S().sbtLasPocCalculate->isEnabled());
        QTest::keyClick(&w->ToolWin(), Qt::Key_Escape);
        ASSERT_TRUE(done.count() > 0 || done.wait(600000));
    }
    EXPECT_TRUE(Ops().Operations.empty());
    EXPECT_EQ(Ops().AddedCount, -1);
    EXPECT_TRUE(M().CurrentIsNew());
    EXPECT_TRUE(M().Current()->Toolpath.empty());
    EXPECT_TRUE(dialogs.Shown.contains(
        "Warning|Calculation stopped.\r\nThe result is incomplete.\r\nStart it again to finish."))
        << dialogs.Shown.join("\n").toStdString();
    EXPECT_TRUE(S().sbtLasPocCalculate->isEnabled());

    S().txtLasPocStepOverPer->setText("60");
    CalculateAndWait(S().sbtLasPocCalculate);
    ASSERT_EQ(Ops().Operations.size(), 1u);
    TOpManagerField& op = *Ops().Operations.front();
    const TNcList before = op.Toolpath;
    ASSERT_FALSE(before.empty());

    ASSERT_TRUE(M().EditParams(op));
    EXPECT_EQ(op.IsNew, 0);
    S().txtLasPocStepOverPer->setText("0.5");
    {
        QSignalSpy done(&M(), &TMachiningCommands::CalculationFinished);
        S().sbtLasPocCalculate->click();
        QTest::keyClick(&w->ToolWin(), Qt::Key_Escape);
        ASSERT_TRUE(done.count() > 0 || done.wait(600000));
    }
    ExpectSameToolpath(op.Toolpath, before);
    EXPECT_EQ(Ops().Operations.size(), 1u);
}

// An operation shown on the panel and read back is the same operation: every
// field the sheets hold survives, so closing and opening a sheet loses nothing.
TEST_F(MachiningWindow, ParametersSurviveShowingAndReading) {
    w->OpenGeo(QString::fromStdString(kCutPart.string()), false);
    ASSERT_EQ(Ops().Operations.size(), 1u);
    TOpManagerField& op = *Ops().Operations.front();
    const auto fields = op.Params->ScalarFields();
    const TDatiLaser laser = *op.Params->Laser();
    ASSERT_TRUE(M().EditParams(op));
    ASSERT_TRUE(S().ReadFromPanel(op));
    const auto back = op.Params->ScalarFields();
    ASSERT_EQ(back.size(), fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i)
        EXPECT_EQ(back[i].second, fields[i].second) << fields[i].first;
    EXPECT_EQ(op.Params->Laser()->ToolName, laser.ToolName);
    EXPECT_EQ(op.Params->Laser()->Diameter, laser.Diameter);
    EXPECT_EQ(op.Params->Laser()->Power, laser.Power);
    EXPECT_EQ(op.Params->Tabs.Tabs.size(), 1u);
    // Cancel closes the panel and keeps the operation as it was.
    S().txtLasCutZSafe->setText("7");
    S().sbtLasCutCancel->click();
    EXPECT_FALSE(w->ToolWin().IsShowing());
    EXPECT_EQ(op.Params->ZSafe, 2);
    ASSERT_TRUE(M().EditParams(op));
    EXPECT_EQ(S().txtLasCutZSafe->text(), "2");
}

struct BadValueCase {
    std::string Name;
    const char* Edit;  // the edit that gets "1,5"
    bool Calculates;   // the calculation goes on
    bool Warned;       // "450" / "465" is shown
};

class MachiningBadValue : public MachiningWindow, public ::testing::WithParamInterface<BadValueCase> {};

// A value typed in the wrong form: a laser edit is warned about and the
// calculation goes on with the setting's earlier value; an edit of the
// operation's own stops the calculation, with the focus on it.
TEST_P(MachiningBadValue, GetsThePartsAnswer) {
    const BadValueCase& c = GetParam();
    DrawSquare(20);
    ASSERT_TRUE(M().NewOperation(kOpLaserCut));
    S().sbtChainAll->click();
    auto* edit = w->ToolWin().findChild<QLineEdit*>(c.Edit);
    ASSERT_NE(edit, nullptr);
    edit->setText("1,5");
    if (c.Calculates) {
        CalculateAndWait(S().sbtlasCutCalculate);
        EXPECT_EQ(Ops().Operations.size(), 1u);
    } else {
        S().sbtlasCutCalculate->click();
        EXPECT_FALSE(M().Calculating());
        EXPECT_TRUE(Ops().Operations.empty());
    }
    EXPECT_EQ(dialogs.Shown.contains("Warning|A value is not a number, or the calculation failed."), c.Warned)
        << dialogs.Shown.join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Edits, MachiningBadValue,
                         ::testing::Values(BadValueCase{"LaserPower", "txtLasPower", true, true},
                                           BadValueCase{"SafeZ", "txtLasCutZSafe", false, false},
                                           BadValueCase{"Kerf", "txtCCOffset", false, false}),
                         [](const ::testing::TestParamInfo<BadValueCase>& p) { return p.param.Name; });

TEST_F(MachiningWindow, EngravingNeedsABitmap) {
    EXPECT_FALSE(M().NewOperation(kOpLaserEngrave));
    EXPECT_EQ(dialogs.Shown, QStringList{"Laser engraving|Select a picture to engrave first."});
    EXPECT_EQ(M().Current(), nullptr);
    w->OpenGeo(QString::fromStdString((kResources / "samples" / "sample_logo.jpg").string()), false);
    ASSERT_TRUE(M().NewOperation(kOpLaserEngrave));
    EXPECT_TRUE(S().lblPixelDim->text().startsWith("Pixel size: X="))
        << S().lblPixelDim->text().toStdString();
    S().txtLasStepAl->setText("1");
    S().txtLasStepOv->setText("1");
    CalculateAndWait(S().sbtLasEngCal);
    ASSERT_EQ(Ops().Operations.size(), 1u);
    EXPECT_EQ(Ops().Operations.front()->Kind, kOpLaserEngrave);
    EXPECT_FALSE(Ops().Operations.front()->Toolpath.empty());
}

TEST_F(MachiningWindow, ChainsWithoutChainsWarnAndTheMenusReachTheCommands) {
    DrawSquare(20);
    ASSERT_TRUE(M().NewOperation(kOpLaserCut));
    // Calculating or placing tabs without chains.
    S().sbtlasCutCalculate->click();
    M().PlaceTabs();
    EXPECT_EQ(dialogs.Shown.count("Warning|The operation has no chains: chain the geometry first."), 2);
    // A second command cannot take the panel.
    EXPECT_FALSE(M().NewOperation(kOpLaserPocket));
    S().sbtChainAll->click();
    EXPECT_EQ(S().lblChainCount->text(), "1 closed");
    S().sbtChainRev->click();
    EXPECT_TRUE(M().Current()->Chains.ReverseAll);
    S().sbtDelLastChain->click();
    EXPECT_EQ(M().Current()->Chains.Count(), 0);
    // Closing the panel drops the operation that was never calculated.
    w->ToolWin().HidePanel();
    EXPECT_EQ(M().Current(), nullptr);
    EXPECT_TRUE(Ops().Operations.empty());
    // The tree's menu on empty space creates operations too.
    QMenu* menu = w->CncTree().BuildContextMenu(nullptr, w.get());
    QAction* pocket = menu->findChild<QAction*>("mnuCncLaserPocket");
    ASSERT_TRUE(pocket && pocket->isEnabled());
    pocket->trigger();
    ASSERT_NE(M().Current(), nullptr);
    EXPECT_EQ(M().Current()->Kind, kOpLaserPocket);
    EXPECT_EQ(S().cboCCDir->currentIndex(), 2);  // inside
    delete menu;
}

TEST_F(MachiningWindow, ChainDialogReordersMovesTheStartAndReverses) {
    DrawSquare(20);
    TPZ_01Cmp2D& d = w->Drawing();
    d.AddObject(-1, std::make_unique<TLine2D>(-1, Point2D(30, 0), Point2D(40, 0)));
    ASSERT_TRUE(M().NewOperation(kOpLaserCut));
    S().sbtChainAll->click();
    ASSERT_EQ(M().Current()->Chains.Count(), 2);
    S().sbtChainsSet->click();
    TfrmChainSet& dlg = M().ChainDialog();
    ASSERT_EQ(dlg.lstChains->count(), 2);
    EXPECT_EQ(dlg.lstChains->item(0)->text(), "1 closed");
    EXPECT_EQ(dlg.lstChains->item(1)->text(), "2 open");
    // The start of the square moves to its second corner.
    const TPlanePoint second = M().Current()->Chains.Chains[0].Vertices[1].Point;
    emit dlg.lstChains->itemClicked(dlg.lstChains->item(0));
    EXPECT_TRUE(dlg.scbChainStart->isEnabled());
    dlg.scbChainStart->setValue(1);
    const TCatena& square = M().Current()->Chains.Chains[0];
    EXPECT_EQ(square.Vertices.front().Point.X, second.X);
    EXPECT_EQ(square.Vertices.front().Point.Y, second.Y);
    EXPECT_EQ(square.Count(), 5);
    EXPECT_TRUE(square.Closed);
    EXPECT_TRUE(square.StartFixed);  // the cut order keeps it
    // The open line's start cannot move.
    emit dlg.lstChains->itemClicked(dlg.lstChains->item(1));
    EXPECT_FALSE(dlg.scbChainStart->isEnabled());
    // Moved last, the square becomes the second chain when the dialog closes.
    ASSERT_TRUE(dlg.lstChains->model()->moveRow(QModelIndex(), 0, QModelIndex(), 2));
    EXPECT_EQ(dlg.lstChains->item(1)->text(), "1 closed");
    dlg.chkChainsReverse->setChecked(true);
    dlg.sbtChainSetOk->click();
    EXPECT_FALSE(M().Current()->Chains.Chains[0].Closed);
    EXPECT_TRUE(M().Current()->Chains.Chains[1].Closed);
    EXPECT_TRUE(M().Current()->Chains.ReverseAll);
}

TEST_F(MachiningWindow, TabDialogKeepsTheListAndDeletesTabs) {
    DrawSquare(20);
    ASSERT_TRUE(M().NewOperation(kOpLaserCut));
    S().sbtChainAll->click();
    S().chkLasMakeTab->setChecked(true);
    EXPECT_TRUE(S().sbtLasCncTab->isEnabled());
    S().sbtLasCncTab->click();
    TfrmCncTab& tabs = M().TabDialog();
    tabs.txtTabWidth->setText("3");
    emit tabs.txtTabWidth->textEdited("3");
    tabs.rbtTabPartial->setChecked(true);
    PlaceTabAt(10, -2);
    PlaceTabAt(22, 10);
    const TListaTab& list = M().Current()->Params->Tabs;
    ASSERT_EQ(list.Tabs.size(), 2u);
    EXPECT_EQ(list.Width, 3);
    EXPECT_EQ(list.Full, 0);
    EXPECT_EQ(list.Tabs[0].ChainPoint.X, 10);
    EXPECT_EQ(list.Tabs[0].ChainPoint.Y, 0);
    EXPECT_EQ(list.Tabs[1].ChainPoint.X, 20);
    EXPECT_EQ(tabs.lstTabs->item(0)->text(), "10 0");
    tabs.DeleteTab(0);
    EXPECT_EQ(list.Tabs.size(), 1u);
    EXPECT_EQ(tabs.lstTabs->count(), 1);
    // Deleting every chain deletes the tabs with them.
    S().sbtDelAllChains->click();
    EXPECT_TRUE(list.Tabs.empty());
    EXPECT_EQ(tabs.lstTabs->count(), 0);
    // The nested method has no tabs.
    S().cboLasCutMethod->setCurrentIndex(1);
    EXPECT_FALSE(S().chkLasMakeTab->isChecked());
    EXPECT_FALSE(S().chkLasMakeTab->isEnabled());
    EXPECT_EQ(S().cboLasCutRules->count(), 3);
}

TEST_F(MachiningWindow, CutOrderComboShowsAndReadsTheOperationsOrder) {
    DrawSquare(20);
    ASSERT_TRUE(M().NewOperation(kOpLaserCut));
    // A new operation cuts inner contours first on a short tour.
    EXPECT_EQ(S().cboLasCutOrder->count(), 4);
    EXPECT_EQ(S().cboLasCutOrder->currentIndex(), 3);
    S().cboLasCutOrder->setCurrentIndex(1);
    ASSERT_TRUE(S().ReadFromPanel(*M().Current()));
    EXPECT_EQ(M().Current()->Params->CutOrder, 1);
    EXPECT_EQ(S().cboLasPocOrder->count(), 4);
}

TEST_F(MachiningWindow, ShowHideAllAndShowToolpath) {
    w->OpenGeo(QString::fromStdString(kCutPart.string()), false);
    ASSERT_EQ(Ops().Operations.size(), 1u);
    TOpManagerField& op = *Ops().Operations.front();
    EXPECT_EQ(op.PathShown, 0);
    EXPECT_EQ(w->Scene().ToolpathContainer.SegmentCount(), 0u);
    M().ShowToolpath(op);
    EXPECT_EQ(op.PathShown, 1);
    // 30 vertices in 6 curves: 24 moves, 5 rapid moves between the curves, arcs in pieces.
    EXPECT_GE(w->Scene().ToolpathContainer.SegmentCount(), 29u);
    WaitForEstimate();
    EXPECT_TRUE(w->StatusMessage().startsWith("Estimated time:"));
    // A rebuild of the drawing keeps the toolpaths.
    w->Redraw();
    EXPECT_GE(w->Scene().ToolpathContainer.SegmentCount(), 29u);
    // One click hides every path, the next shows the enabled ones.
    M().ShowHideAll();
    EXPECT_EQ(op.PathShown, 0);
    EXPECT_EQ(w->Scene().ToolpathContainer.SegmentCount(), 0u);
    M().ShowHideAll();
    EXPECT_EQ(op.PathShown, 1);
    w->findChild<QToolButton*>("sbtShowHidePath")->click();
    EXPECT_EQ(op.PathShown, 0);
}

// Every control of the machining sheets and dialogs that shows a caption has
// it in both language files.
// The engrave sheet's raster options reach the operation, are calculated
// with, and show again when the operation is edited.
TEST_F(MachiningWindow, EngraveSheetRasterOptionsSurviveAndCalculate) {
    w->OpenGeo(QString::fromStdString((kResources / "samples" / "sample_logo.jpg").string()), false);
    ASSERT_TRUE(M().NewOperation(kOpLaserEngrave));
    EXPECT_EQ(S().txtLasGamma->text(), "1");
    EXPECT_EQ(S().txtLasMaxPower->text(), "100");
    S().cboLasDither->setCurrentIndex(1);
    S().txtLasOverscan->setText("2");
    S().txtLasBlankRapid->setText("6");
    S().txtLasGamma->setText("1.5");
    S().txtLasBrightness->setText("-10");
    S().chkLasInvert->setChecked(true);
    S().cboLasLaserMode->setCurrentIndex(2);
    CalculateAndWait(S().sbtLasEngCal);
    ASSERT_EQ(Ops().Operations.size(), 1u);
    TOpManagerField& op = *Ops().Operations.front();
    const TRasterOptions& o = op.Params->Raster;
    EXPECT_EQ(o.DitherMethod, 1);
    EXPECT_EQ(o.Overscan, 2.0f);
    EXPECT_EQ(o.BlankRapid, 6.0f);
    EXPECT_EQ(o.Gamma, 1.5f);
    EXPECT_EQ(o.Brightness, -10.0f);
    EXPECT_EQ(o.Invert, 1);
    EXPECT_EQ(o.LaserMode, 2);
    ASSERT_FALSE(op.Toolpath.empty());
    EXPECT_EQ(op.Toolpath.front().KindCode, kNcGreyScanRun);
    const TRasterOptions before = o;
    S().txtLasOverscan->setText("9");
    ASSERT_TRUE(M().EditParams(op));
    EXPECT_EQ(S().txtLasOverscan->text(), "2");
    EXPECT_EQ(S().cboLasDither->currentIndex(), 1);
    ASSERT_TRUE(S().ReadFromPanel(op));
    EXPECT_EQ(op.Params->Raster, before);
}

// The view draws the laser-off moves of an engraving row as rapids: what
// shows as burnt is what burns.
TEST(MachiningDisplay, EngravingRowsShowTheirLaserOffMovesAsRapids) {
    TCurvaNci3d row;
    row.KindCode = kNcGreyScanRun;
    for (auto [x, tag] : {std::pair{0.0, 0}, {1.0, 0}, {2.0, 255}, {3.0, 0}, {4.0, 255}, {6.0, 0}})
        row.Vertices.emplace_back(kStraight, TSpacePoint{x, 0, 0}, TSpacePoint{0, 0, 0}, tag);
    TNcList toolpath;
    toolpath.push_back(row);
    TToolpathLook look;
    look.Rapid.Width = 1;
    look.Feed.Width = 3;
    TDisplayContainer out;
    EmitToolpath(toolpath, look, out);
    double burnt = 0, off = 0;
    for (const auto& b : out.Batches())
        for (std::size_t i = 0; i + 5 < b.xyz.size(); i += 6)
            (b.style.Width == 3 ? burnt : off) += std::fabs(b.xyz[i + 3] - b.xyz[i]);
    EXPECT_DOUBLE_EQ(burnt, 2);
    EXPECT_DOUBLE_EQ(off, 4);
}

TEST_F(MachiningWindow, EveryCaptionOfTheSheetsIsInBothLanguages) {
    QList<QWidget*> roots{S().Library().Sheet(), S().SheetChain,   S().SheetLaserCut, S().SheetLaserPocket,
                          S().SheetLaserEng,     &M().TabDialog(), &M().ChainDialog()};
    QStringList names;
    for (QWidget* root : roots) {
        names << root->objectName();
        for (QWidget* child : root->findChildren<QWidget*>()) {
            const QString n = child->objectName();
            // Labels that show values and the lead buttons (captioned by their state) have no caption.
            const bool captioned = qobject_cast<QAbstractButton*>(child) || qobject_cast<QGroupBox*>(child) ||
                                   qobject_cast<QLabel*>(child);
            const QStringList computed{"sbtCutEntExi", "sbtLasPocEntExi", "lblChainCount", "lblPixelDim",
                                       "lblLaserLibName"};
            if (!n.isEmpty() && captioned && !computed.contains(n)) names << n;
        }
    }
    names.removeDuplicates();
    for (const char* file : {"english", "italiano"}) {
        TLanguage l;
        ASSERT_TRUE(l.Open(kResources, std::string("languages/") + file));
        for (const QString& n : names) {
            const bool window = n.startsWith("frm");
            const std::string key = n.toStdString() + ".Caption";
            EXPECT_FALSE(l.ToolWinText(key).empty())
                << file << " frmToolWin " << key << (window ? " (window)" : "");
        }
    }
}

TEST_F(MachiningWindow, PointsAlongAChainPreviewAndAddAsOneUndoStep) {
    TPZ_01Cmp2D& d = w->Drawing();
    auto* line = d.AddObject(-1, std::make_unique<TLine2D>(-1, Point2D(0, 0), Point2D(20, 0)));
    w->findChild<QAction*>("mnuPtAlong")->trigger();
    TPointsAlongSheet& p = M().PointsAlong();
    ASSERT_TRUE(w->ToolWin().IsShowing());
    p.ChainFrom(*static_cast<TObject2D*>(line));
    ASSERT_EQ(p.Chains().Count(), 1);
    EXPECT_EQ(p.txtLength->text(), "20");
    EXPECT_EQ(p.txtBtPoints->text(), "10");
    EXPECT_EQ(p.PreviewObjects(), 3);  // a circle at both ends and in the middle
    p.chkAlPoints->setChecked(true);
    EXPECT_EQ(p.PreviewObjects(), 6);
    p.txtNumPtAlong->clear();
    EXPECT_EQ(p.PreviewObjects(), 0);
    p.txtNumPtAlong->setText("5");
    EXPECT_EQ(p.PreviewObjects(), 10);
    const int before = d.ObjectsCount();
    p.sbtPtAlongOk->click();
    EXPECT_FALSE(w->ToolWin().IsShowing());
    EXPECT_EQ(d.ObjectsCount(), before + 10);
    w->Undo().Undo();
    EXPECT_EQ(d.ObjectsCount(), before);
}

// The pocket's depth increment has its field: shown from the operation,
// read back by Calculate, and a value that is no number stops the calculation.
TEST_F(MachiningWindow, PocketDepthStepIsShownAndReadBack) {
    DrawSquare(20);
    ASSERT_TRUE(M().NewOperation(kOpLaserPocket));
    ASSERT_NE(S().txtPocIncPassZ, nullptr);
    EXPECT_EQ(S().txtPocIncPassZ->text(), "0");
    S().sbtChainAll->click();
    S().txtPocIncPassZ->setText("0.5");
    CalculateAndWait(S().sbtLasPocCalculate);
    ASSERT_EQ(Ops().Operations.size(), 1u);
    TOpManagerField& op = *Ops().Operations.front();
    EXPECT_EQ(op.Params->ZStep, 0.5);
    S().txtPocIncPassZ->setText("9");
    ASSERT_TRUE(M().EditParams(op));
    EXPECT_EQ(S().txtPocIncPassZ->text(), "0.5");
    S().txtPocIncPassZ->setText("1,5");
    S().sbtLasPocCalculate->click();
    EXPECT_FALSE(M().Calculating());
    EXPECT_EQ(op.Params->ZStep, 0.5);
}

// The step-and-repeat group widens the panel while it shows, and a sheet
// opened with the group shown opens wide.
TEST_F(MachiningWindow, StepAndRepeatGroupWidensThePanel) {
    DrawSquare(20);
    ASSERT_TRUE(M().NewOperation(kOpLaserCut));
    TfrmToolWin& panel = w->ToolWin();
    const int narrow = panel.width();
    S().CutXform.Button->click();
    EXPECT_FALSE(S().CutXform.Group->isHidden());
    EXPECT_EQ(panel.width(), narrow + 160);
    S().CutXform.Button->click();
    EXPECT_TRUE(S().CutXform.Group->isHidden());
    EXPECT_EQ(panel.width(), narrow);
    S().CutXform.Button->click();
    S().sbtChainAll->click();
    CalculateAndWait(S().sbtlasCutCalculate);
    ASSERT_EQ(Ops().Operations.size(), 1u);
    TOpManagerField& op = *Ops().Operations.front();
    EXPECT_EQ(op.Params->XformOn, 1);
    ASSERT_TRUE(M().EditParams(op));
    EXPECT_EQ(panel.width(), narrow + 160);
    S().CutXform.Button->click();
    EXPECT_EQ(panel.width(), narrow);
}

// Chaining by window sets the window-select toggles of the status bar and the
// view's menu, chaining by clicks clears them; the window chains what it holds.
TEST_F(MachiningWindow, ChainingSelectionsSetTheWindowSelectState) {
    DrawSquare(20);
    w->resize(1000, 800);
    w->ZoomToExtension();
    ASSERT_TRUE(M().NewOperation(kOpLaserCut));
    QAction* status = w->findChild<QAction*>("sbtWinSel");
    QAction* menu = w->findChild<QAction*>("mnuWinSelect");
    ASSERT_TRUE(status && menu);
    EXPECT_FALSE(status->isChecked());
    S().sbtChainWSel->click();
    EXPECT_TRUE(status->isChecked());
    EXPECT_TRUE(menu->isChecked());
    EXPECT_TRUE(w->Cad().WinSelect());
    // The window around the square, from its upper-left corner.
    TPZ_00Prog& prog = w->Cad().Prog();
    ASSERT_NE(prog.ViewPort(), nullptr);
    const TScreenPoint a = prog.ViewPort()->WorldToScreen(Point2D(-5, 25));
    const TScreenPoint b = prog.ViewPort()->WorldToScreen(Point2D(25, -5));
    ASSERT_LT(a.X, b.X);
    ASSERT_LT(a.Y, b.Y);
    prog.ViewMouseMove(a.X, a.Y, 0);
    prog.ViewMouseDown(kButtonLeft, a.X, a.Y, 0);
    prog.ViewMouseMove(b.X, b.Y, 0);
    prog.ViewMouseUp(kButtonLeft, b.X, b.Y, 0);
    EXPECT_EQ(M().Current()->Chains.ClosedCount(), 1);
    EXPECT_TRUE(status->isChecked());
    S().sbtChainSel->click();
    EXPECT_FALSE(status->isChecked());
    EXPECT_FALSE(menu->isChecked());
    EXPECT_FALSE(w->Cad().WinSelect());
}

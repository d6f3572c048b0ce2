#include "app/simulation/simulation_sheet.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <sstream>

#include "app/command_panel/command_panel.h"
#include "app/gcode_editor/gcode_editor.h"
#include "app/gcode_editor/gcode_view.h"
#include "app/main_window.h"
#include "app/simulation/backplot.h"
#include "cli/commands.h"
#include "config/paths.h"
#include "fake_dialogs.h"
#include "nc/gcode_reader.h"
#include "nc/gcode_writer.h"
#include "nc/operation_view.h"
#include "simulation/machine_profile.h"
#include "simulation/material.h"
#include "simulation/simulator.h"
#include "test_support.h"
#include "view/pz_scene.h"

using namespace vornik;

namespace {

const std::filesystem::path kResources = VORNIK_SOURCE_DIR "/resources";
// A drawing with one calculated laser cut (lead-in, a tab), as `vornik-cli cut` writes it.
const std::filesystem::path kCutPart = VORNIK_SOURCE_DIR "/tests/golden/info/with_operation/part.tvd";

struct SimulationWindow : ::testing::Test {
    test::TempDir dir;
    TAppConfig config{dir.path()};
    TLanguage language;
    test::FakeDialogs dialogs;
    std::unique_ptr<TfrmMain> w;

    SimulationWindow() {
        std::filesystem::create_directories(dir.path() / "pst");
        std::filesystem::copy(
            kResources / "pst", dir.path() / "pst",
            std::filesystem::copy_options::overwrite_existing | std::filesystem::copy_options::recursive);
        language.Open(kResources, "languages/english");
        w = std::make_unique<TfrmMain>(config, language, nullptr, &dialogs, false);
        w->ToolWin().ProgramFolder = kResources;
        w->OpenGeo(QString::fromStdString(kCutPart.string()), false);
    }
    TSimulationSheet& S() { return w->Simulation(); }
    TOpManagerField& Op() { return *w->Operations().Operations.front(); }
    void PlayToTheEnd() {
        QSignalSpy ended(&S(), &TSimulationSheet::PlayEnded);
        S().sbtSimPlay->click();
        ASSERT_TRUE(ended.count() > 0 || ended.wait(600000));
    }
};

// The engine run directly, with nothing to draw.
struct Engine {
    struct None final : ISimDisplay {
        void Polyline(TSimLineKind, const TSimStyle&, std::span<const TSpacePoint>) override {}
    } none;
    TScriveGCode writer;
    TLeggeGCode reader;
    TSimulatore2D sim;
    Engine(const TAppConfig& config, const TScriveGCode& w, const TLeggeGCode& r)
        : writer(w), reader(r), sim(config, nullptr, writer, reader, none) {}
};

}  // namespace

// Stepping through the first moves puts the tool where the engine puts it,
// with the same time; playing to the end at the fastest speed shows the
// time `vornik-cli simulate` prints, and the limits of the whole replay.
TEST_F(SimulationWindow, StepsAndPlayAgreeWithTheEngineAndTheCommandLine) {
    ASSERT_TRUE(S().Simulate(Op()));
    EXPECT_TRUE(w->ToolWin().IsShowing());
    EXPECT_FALSE(S().Simulate(Op()));  // one simulation at a time
    EXPECT_EQ(S().lblSimStatus->text(), "Step 0/30");

    Engine engine(config, *w->Session().Writer, *w->Session().Reader);
    const TProgramOperation program = ProgramView(Op());
    engine.sim.Prepare(program);
    for (int i = 0; i < 4; ++i) {
        S().sbtSimStep->click();
        engine.sim.Step();
        const TAVertice3d &a = S().Simulator().LastPosition(), &b = engine.sim.LastPosition();
        EXPECT_EQ(a.Point.X, b.Point.X) << i;
        EXPECT_EQ(a.Point.Y, b.Point.Y) << i;
        EXPECT_EQ(a.Point.Z, b.Point.Z) << i;
        EXPECT_EQ(S().Simulator().RapidSeconds() + S().Simulator().FeedSeconds(),
                  engine.sim.RapidSeconds() + engine.sim.FeedSeconds());
    }
    EXPECT_EQ(S().lblSimStatus->text(), "Step 4/30");
    EXPECT_GT(w->Scene().SimulationContainer.SegmentCount(), 0u);

    S().trkSimSpeed->setValue(9);
    PlayToTheEnd();
    EXPECT_TRUE(S().Simulator().Ended());
    EXPECT_FALSE(S().Playing());
    EXPECT_EQ(S().sbtSimPlay->text(), "Play");

    std::ostringstream out, err;
    cli::CliEnv env{out, err, ProgramFolder(), dir.path()};
    ASSERT_EQ(cli::RunSimulate({kCutPart.string(), "--json"}, env), 0) << err.str();
    const std::string json = out.str();
    const auto at = json.find("\"time_text\":\"");
    ASSERT_NE(at, std::string::npos);
    const std::string cliTime = json.substr(at + 13, json.find('"', at + 13) - at - 13);
    EXPECT_EQ(w->Scene().StatusText.toStdString(), cliTime);

    Engine whole(config, *w->Session().Writer, *w->Session().Reader);
    whole.sim.DrawToolpath(program);
    const TSimLimits& l = whole.sim.Limits();
    EXPECT_EQ(S().lblXMinV->text().toStdString(), config.FormatNumber(l.XMin));
    EXPECT_EQ(S().lblYMaxV->text().toStdString(), config.FormatNumber(l.YMax));
    EXPECT_FALSE(S().txtZCurrent->text().isEmpty());
}

// Stop (or Escape) in the middle keeps the view working and the place in
// the operation; Play goes on from there; hiding the panel ends it all.
TEST_F(SimulationWindow, StopMidwayKeepsThePlaceAndTheView) {
    ASSERT_TRUE(S().Simulate(Op()));
    S().trkSimSpeed->setValue(1);  // half a second per point: the run is surely still going
    S().sbtSimPlay->click();
    EXPECT_TRUE(S().Playing());
    EXPECT_EQ(S().sbtSimPlay->text(), "Stop");
    EXPECT_FALSE(S().sbtSimStep->isEnabled());
    QTest::keyClick(w->Scene().Viewer(), Qt::Key_Escape);
    EXPECT_FALSE(S().Playing());
    EXPECT_TRUE(S().sbtSimStep->isEnabled());
    const long long played = S().Simulator().PointsPlayed();
    EXPECT_GE(played, 1);
    EXPECT_FALSE(S().Simulator().Ended());

    const double pixel = w->Scene().PixelSize();
    w->Scene().ZoomIn();
    EXPECT_LT(w->Scene().PixelSize(), pixel);

    S().trkSimSpeed->setValue(9);  // takes effect at once
    PlayToTheEnd();
    EXPECT_TRUE(S().Simulator().Ended());

    w->ToolWin().HidePanel();
    EXPECT_FALSE(S().Active());
    EXPECT_EQ(w->Scene().SimulationContainer.SegmentCount(), 0u);
    EXPECT_TRUE(S().Simulate(Op()));  // and a new one can start
}

// The solid view of a laser cut: a sheet whose grid is finer than the kerf,
// burnt through along the cut, drawn as a lit surface.
TEST_F(SimulationWindow, SolidViewOfALaserCut) {
    ASSERT_TRUE(S().Simulate(Op()));
    EXPECT_FALSE(S().chkTrueWidth->isEnabled());  // milling only
    ASSERT_TRUE(S().chkSolidSim->isEnabled());
    S().chkSolidSim->setChecked(true);
    const TNcVisu* m = S().Material();
    ASSERT_NE(m, nullptr);
    EXPECT_LE(m->CellSize(), 2 * Op().Params->CompOffset);
    EXPECT_FALSE(S().lblSolidGrid->text().isEmpty());
    EXPECT_FALSE(w->Scene().MaterialContainer.Empty());
    PlayToTheEnd();
    int through = 0;
    for (int j = 0; j < m->CellsY(); ++j)
        for (int i = 0; i < m->CellsX(); ++i) through += m->Height(i, j) < 0;
    EXPECT_GT(through, 100);
    // A stock field that is not a number changes nothing.
    const double height = m->Size().Z;
    S().txtSolSim[5]->setText("thick");
    QTest::keyClick(S().txtSolSim[5], Qt::Key_Return);
    EXPECT_EQ(S().Material()->Size().Z, height);
    EXPECT_EQ(S().txtSolSim[5]->text().toDouble(), height);
    // Off: the surface goes.
    S().chkSolidSim->setChecked(false);
    EXPECT_EQ(S().Material(), nullptr);
    EXPECT_TRUE(w->Scene().MaterialContainer.Empty());
}

// The editor's simulation bar plays the program of the sample part through
// the reader: the same time and limits as `vornik-cli simulate` on the file.
TEST_F(SimulationWindow, BackplotOfTheEditorsTextAgreesWithTheCommandLine) {
    const std::filesystem::path program =
        VORNIK_SOURCE_DIR "/tests/golden/post/rect_GRBL_Laser_mm/expected-out/part.nc";
    ASSERT_TRUE(std::filesystem::exists(program));
    TfrmGCodeEditor& editor = w->GCodeEditor();
    ASSERT_TRUE(editor.OpenFile(QString::fromStdString(program.string())));
    auto* backplot = editor.findChild<TBackplot*>();
    ASSERT_NE(backplot, nullptr);
    backplot->mnuSimulateGCode->trigger();
    EXPECT_TRUE(backplot->Active());
    EXPECT_FALSE(backplot->chkBpLimits->isEnabled());

    // Step runs the line at the caret and moves on.
    editor.Current()->SetCaret({3, 0});
    backplot->sbtBpStep->click();
    EXPECT_EQ(backplot->CurrentLine(), 4u);
    backplot->sbtBpStart->click();
    EXPECT_EQ(backplot->CurrentLine(), 0u);

    QSignalSpy ended(backplot, &TBackplot::PlayEnded);
    backplot->sbtBpPlay->click();
    ASSERT_TRUE(ended.count() > 0 || ended.wait(600000));
    EXPECT_EQ(backplot->CurrentLine(), editor.Current()->Buffer().LineCount());

    std::ostringstream out, err;
    cli::CliEnv env{out, err, ProgramFolder(), dir.path()};
    ASSERT_EQ(cli::RunSimulate({program.string(), "--post", config.Pst, "--json"}, env), 0) << err.str();
    const std::string json = out.str();
    auto field = [&](const std::string& key) {
        const auto at = json.find("\"" + key + "\":");
        EXPECT_NE(at, std::string::npos) << key;
        const auto from = at + key.size() + 3;
        if (json[from] == '"') return json.substr(from, json.find('"', from + 1) + 1 - from);
        return json.substr(from, json.find_first_of(",}", from) - from);
    };
    EXPECT_EQ("\"" + w->Scene().StatusText.toStdString() + "\"", field("time_text"));
    ASSERT_TRUE(backplot->chkBpLimits->isEnabled());
    backplot->chkBpLimits->setChecked(true);
    EXPECT_FALSE(w->Scene().StockContainer.Empty());  // the box in the view
    EXPECT_EQ(backplot->grdIsoLimits->item(0, 0)->text().toDouble(), std::stod(field("x_min")));
    EXPECT_EQ(backplot->grdIsoLimits->item(3, 0)->text().toDouble(), std::stod(field("y_max")));

    // Hiding the bar ends the backplot: the trail and the box go.
    backplot->mnuSimulateGCode->trigger();
    EXPECT_FALSE(backplot->Active());
    EXPECT_EQ(w->Scene().SimulationContainer.SegmentCount(), 0u);
    EXPECT_TRUE(w->Scene().StockContainer.Empty());
}

// The machine chosen for the post on its sheet times the simulation as the
// command line does with that post's machine; a profile that went away
// leaves the plain estimate and says why.
TEST_F(SimulationWindow, TheMachineChosenForThePostTimesTheSimulation) {
    SaveMachineProfile(dir.path(), "slow", ParseGrblListing("$120=50\n$121=50\n$110=3000\n$111=3000\n"));
    w->ToolWin().OpenPostSelection();
    QComboBox* machine = w->ToolWin().cmbPostMachine;
    ASSERT_EQ(machine->count(), 2);
    EXPECT_EQ(machine->currentIndex(), 0);
    machine->setCurrentIndex(1);
    emit machine->activated(1);
    EXPECT_EQ(PostMachine(dir.path(), config.Pst), "slow");
    w->ToolWin().HidePanel();

    ASSERT_TRUE(S().Simulate(Op()));
    EXPECT_TRUE(S().Simulator().HasMachine());
    S().trkSimSpeed->setValue(9);
    PlayToTheEnd();
    std::ostringstream out, err;
    cli::CliEnv env{out, err, ProgramFolder(), dir.path()};
    ASSERT_EQ(cli::RunSimulate({kCutPart.string(), "--json"}, env), 0) << err.str();
    const std::string json = out.str();
    EXPECT_NE(json.find("\"machine\""), std::string::npos);
    const auto at = json.find("\"time_text\":\"");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(w->Scene().StatusText.toStdString(), json.substr(at + 13, json.find('"', at + 13) - at - 13));
    S().Stop();
    w->ToolWin().HidePanel();

    std::filesystem::remove(dir.path() / "machines" / "slow.ini");
    ASSERT_TRUE(S().Simulate(Op()));
    EXPECT_FALSE(S().Simulator().HasMachine());
    EXPECT_TRUE(w->StatusMessage().contains("slow.ini"));
}

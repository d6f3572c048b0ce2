// The GRBL control panel against the emulated controller on a
// pseudo-terminal: connecting by a typed path, the status display, jogging,
// zeroing, work coordinates, macros, streaming with repetitions, pause,
// resume, abort, the compact layout, a pulled cable, a controller restart,
// and hiding while connected.
#include "app/grbl_panel/grbl_panel.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "../platform/serial_wait.h"
#include "app/gcode_editor/gcode_editor.h"
#include "app/grbl_panel/grbl_texts.h"
#include "app/grbl_panel/port_messages.h"
#include "config/ini_file.h"
#include "fake_dialogs.h"
#include "grbl_emulator.h"
#include "simulation/machine_profile.h"
#include "test_support.h"
#include "window_fixture.h"

namespace vornik {
namespace {

using test::GrblEmulator;
using test::ServeUntil;

// Records each marker call as a line of text, so tests can check the order of start, moves and
// stop.
class RecordingMarker final : public IMachineMarker {
public:
    void Start() override { calls.push_back("start"); }
    void Move(double x, double y, double z) override {
        calls.push_back("move " + Format3(x) + " " + Format3(y) + " " + Format3(z));
    }
    void Stop() override { calls.push_back("stop"); }
    std::vector<std::string> calls;
};

// VORNIK_SOURCE_DIR is a string literal joined to the suffix at compile time; the language files
// come from the source tree.
std::filesystem::path Resources() {
    return VORNIK_SOURCE_DIR "/resources";
}

class GrblPanel : public ::testing::Test {
protected:
    // Loads English so captions and messages can be compared as text, collects every status
    // message in statuses, and shows the panel so visibility and enabled checks mean something.
    GrblPanel() {
        language.Open(Resources(), "languages/english");
        panel = std::make_unique<TfrmGRBL>(
            session, dialogs, [this](const QString& t) { statuses << t; }, marker);
        panel->show();
    }
    // The panel is destroyed first, while the emulator, session, dialogs and marker it was given
    // still exist.
    ~GrblPanel() override { panel.reset(); }

    template <class T>
    T* W(const char* name) {
        T* w = panel->findChild<T*>(QString::fromLatin1(name));
        if (!w) ADD_FAILURE() << "no widget " << name;
        return w;
    }
    void Click(const char* name) { W<QAbstractButton>(name)->click(); }
    QString Counter() { return W<QLineEdit>("txtGRBLCounter")->text(); }
    // The counter reads "sent / total"; its first space-separated field is the number of lines
    // sent.
    int SentLines() { return Counter().section(' ', 0, 0).toInt(); }

    // Opens the emulator's port by its typed path and waits until the
    // opening exchange is over (the answer to its "$G" is listed).
    void Connect() {
        // The port is chosen by typing the emulator's path into the combo box, not by picking a
        // listed item.
        W<QComboBox>("cboGRBLPort")->setCurrentText(QString::fromStdString(emulator->PortPath()));
        Click("sbtGRBLOpenPort");
        ASSERT_TRUE(panel->Connected()) << dialogs.Shown.join("\n").toStdString();
        // The panel asks for "$G" when it opens; a listed "[GC:" reply means the opening exchange
        // is over.
        ASSERT_TRUE(ServeUntil([&] { return Listed("[GC:"); }));
    }
    bool Listed(const QString& start) {
        const QStringList lines = panel->OutputLines();
        return std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(start); });
    }
    // The lines the controller got after the opening text.
    std::vector<std::string> Sent() {
        std::vector<std::string> lines = emulator->Lines();
        // The first two received lines belong to the opening exchange; std::min keeps the erase
        // within range when fewer have arrived.
        lines.erase(lines.begin(), lines.begin() + std::min<std::ptrdiff_t>(2, lines.size()));
        return lines;
    }
    bool SentWait(std::size_t count) {
        return ServeUntil([&] { return Sent().size() >= count; });
    }
    // A command the controller answers with a listed line: once it is
    // listed, everything sent before it has been received.
    void Sync() {
        // Counts the exact reply the emulator gives to $G before sending, then waits for one more;
        // the controller answers lines in order, so everything sent earlier has been received.
        const int before = static_cast<int>(
            panel->OutputLines().count(QString("[GC:G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S0]")));
        QLineEdit* command = W<QLineEdit>("txtGRBLCommand");
        command->setText("$G");
        QTest::keyClick(command, Qt::Key_Return);
        ASSERT_TRUE(ServeUntil([&] {
            return panel->OutputLines().count(QString("[GC:G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S0]")) > before;
        }));
    }
    // Writes a program of lines like "G1X7F1000", with X running through 0 to 49, and returns its
    // path.
    std::filesystem::path Program(int lines, const std::string& name = "job.nc") {
        std::string text;
        for (int i = 0; i < lines; ++i) text += "G1X" + std::to_string(i % 50) + "F1000\n";
        test::WriteText(dir / name, text);
        return dir / name;
    }
    // These tests count on one line in flight.
    void ChooseSendAndWait() { W<QComboBox>("cboGRBLStreamMode")->setCurrentIndex(1); }
    QString Acknowledged() { return W<QLabel>("lblGRBLAcked")->text(); }
    void ChooseByDialog(const std::filesystem::path& file) {
        // The dialog answer is queued before the click, so the panel's file dialog returns this
        // path.
        dialogs.Files.push_back(QString::fromStdString(file.string()));
        Click("sbtGRBLOpenFile");
    }
    bool ShownContains(const QString& text) const {
        return std::any_of(dialogs.Shown.begin(), dialogs.Shown.end(),
                           [&](const QString& s) { return s.contains(text); });
    }
    // The groups that follow the connection, enabled or not.
    void ExpectConnectionGroups(bool enabled) {
        // These groups follow the connection; the connection group and the macros tab stay enabled
        // either way.
        for (const char* name : {"sbtGRBLReset", "grpGRBLStatus", "grpGRBLOutput", "tabGrblFile",
                                 "grpGRBLCommand", "grpGRBLJog"})
            EXPECT_EQ(W<QWidget>(name)->isEnabled(), enabled) << name;
        EXPECT_TRUE(W<QWidget>("grpGRBLConnection")->isEnabled());
        EXPECT_TRUE(W<QWidget>("tabGrblMacros")->isEnabled());
    }

    test::TempDir dir;
    // Members are built in declaration order: config needs dir, session needs config and language,
    // and the panel is created last in the constructor body.
    TAppConfig config{dir.path()};
    TLanguage language;
    TSession session{config, language};
    test::FakeDialogs dialogs;
    QStringList statuses;
    RecordingMarker marker;
    // A unique_ptr, so a test can swap in an emulator with other options before calling Connect.
    std::unique_ptr<GrblEmulator> emulator = std::make_unique<GrblEmulator>();
    std::unique_ptr<TfrmGRBL> panel;
};

TEST_F(GrblPanel, ConnectsByTypedPathAndShowsStateAndPositionFromStatusReports) {
    Connect();
    EXPECT_EQ(W<QPushButton>("sbtGRBLOpenPort")->text(), "Close");
    ExpectConnectionGroups(true);
    EXPECT_TRUE(Listed(GrblEmulator::kBanner));
    QLineEdit* command = W<QLineEdit>("txtGRBLCommand");
    command->setText("G0X3Y4.5");
    QTest::keyClick(command, Qt::Key_Return);
    // Return sends the typed command and clears the field.
    EXPECT_TRUE(command->text().isEmpty());
    // The status report shows positions to three decimals; waiting for Y means a report after the
    // move has arrived.
    ASSERT_TRUE(ServeUntil([&] { return W<QLabel>("lblGRBLY")->text() == "4.500"; }));
    EXPECT_EQ(W<QLabel>("lblGRBLX")->text(), "3.000");
    EXPECT_EQ(W<QLabel>("lblGRBLZ")->text(), "0.000");
    EXPECT_EQ(W<QLabel>("lblGRBLStateValue")->text(), "Idle");
    EXPECT_EQ(Sent(), (std::vector<std::string>{"G0X3Y4.5"}));
}

struct ButtonCase {
    const char* button;
    std::vector<std::string> sent;
};

class GrblPanelButton : public GrblPanel, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(GrblPanelButton, SendsItsText) {
    Connect();
    Click(GetParam().button);
    ASSERT_TRUE(SentWait(GetParam().sent.size()));
    EXPECT_EQ(Sent(), GetParam().sent);
}

// A zero button sends G10 L20 for its axis, reselects the work coordinates in use (G54 by default)
// and asks $G for the parser state.
INSTANTIATE_TEST_SUITE_P(
    GrblCommands, GrblPanelButton,
    ::testing::Values(ButtonCase{"sbtGRBLHoming", {"$H"}}, ButtonCase{"sbtGRBLKillAlarm", {"$X"}},
                      ButtonCase{"sbtGRBLParams", {"$#"}}, ButtonCase{"sbtGRBLParser", {"$G"}},
                      ButtonCase{"sbtGRBLZeroY", {"G10L20P0Y0", "G54", "$G"}},
                      ButtonCase{"sbtGRBLZeroZ", {"G10L20P0Z0", "G54", "$G"}},
                      ButtonCase{"sbtGRBLZMinus", {"$J=G21G91Z-1F1000"}},
                      ButtonCase{"chkGRBLCheckMode", {"$C"}}, ButtonCase{"sbtGRBLPosMode", {"$10=1"}}),
    [](const auto& p) { return std::string(p.param.button); });

TEST_F(GrblPanel, ThePositionToggleSwitchesTheReportAndItsCaption) {
    Connect();
    // The toggle starts on work coordinates; each click sends $10=1 or $10=2 and swaps the
    // caption.
    auto* toggle = W<QPushButton>("sbtGRBLPosMode");
    EXPECT_EQ(toggle->text(), "Work Coord's");
    Click("sbtGRBLPosMode");
    EXPECT_EQ(toggle->text(), "Machine Coord's");
    EXPECT_NE(toggle->graphicsEffect(), nullptr);  // the red glow
    Click("sbtGRBLPosMode");
    EXPECT_EQ(toggle->text(), "Work Coord's");
    EXPECT_EQ(toggle->graphicsEffect(), nullptr);
    ASSERT_TRUE(SentWait(2));
    EXPECT_EQ(Sent(), (std::vector<std::string>{"$10=1", "$10=2"}));
}

TEST_F(GrblPanel, TheCheckModeBoxClearsItselfWhenThePortCloses) {
    Connect();
    auto* check = W<QCheckBox>("chkGRBLCheckMode");
    Click("chkGRBLCheckMode");
    EXPECT_TRUE(check->isChecked());
    // Waiting for the controller's answer to $C makes sure the check mode is on before the port
    // closes.
    ASSERT_TRUE(ServeUntil([&] { return Listed("[MSG:Enabled]"); }));
    Click("sbtGRBLOpenPort");  // close
    EXPECT_FALSE(check->isChecked());
}

TEST_F(GrblPanel, JogsByATypedStep) {
    Connect();
    // The step is typed into the combo box rather than chosen from its list.
    W<QComboBox>("cboGRBLStep")->setCurrentText("2.5");
    Click("sbtGRBLXPlus");
    W<QComboBox>("cboGRBLStep")->setCurrentText("0.5");
    Click("sbtGRBLYMinus");
    ASSERT_TRUE(SentWait(2));
    // The emulator is a GRBL 1.1: $J= jogs at the jog feed.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"$J=G21G91X2.5F1000", "$J=G21G91Y-0.5F1000"}));
    // Received holds the raw bytes, showing each jog line ends in CR LF.
    EXPECT_NE(emulator->Received().find("$J=G21G91X2.5F1000\r\n"), std::string::npos);
}

TEST_F(GrblPanel, AHeldJogButtonJogsUntilItIsLetGo) {
    Connect();
    W<QComboBox>("cboGRBLJogFeed")->setCurrentText("600");
    auto* button = W<QPushButton>("sbtGRBLXPlus");
    // Pressing and holding sends one long jog of 10000 in the direction; letting go sends a jog
    // cancel, which the emulator counts.
    QTest::mousePress(button, Qt::LeftButton);
    ASSERT_TRUE(ServeUntil([&] { return emulator->Jogging(); }));
    QTest::mouseRelease(button, Qt::LeftButton);
    ASSERT_TRUE(ServeUntil([&] { return emulator->JogCancels() == 1; }));
    EXPECT_FALSE(emulator->Jogging());
    EXPECT_EQ(Sent(), (std::vector<std::string>{"$J=G21G91X10000F600"}));
}

TEST_F(GrblPanel, ArrowKeysJogAStepWhenTappedAndContinuouslyWhenHeld) {
    Connect();
    // A tap of Left jogs one default step of 1 in X minus; PageUp jogs Z plus.
    QTest::keyPress(panel.get(), Qt::Key_Left);
    QTest::keyRelease(panel.get(), Qt::Key_Left);
    QTest::keyClick(panel.get(), Qt::Key_PageUp);
    ASSERT_TRUE(SentWait(2));
    EXPECT_EQ(Sent(), (std::vector<std::string>{"$J=G21G91X-1F1000", "$J=G21G91Z1F1000"}));
    // The next held key must start after the tapped jogs finish.
    ASSERT_TRUE(ServeUntil([&] { return !emulator->Jogging(); }));  // the steps are done
    QTest::keyPress(panel.get(), Qt::Key_Up);
    ASSERT_TRUE(ServeUntil([&] { return emulator->Jogging(); }));
    // The key's own repeats neither start another jog nor end this one.
    for (const QEvent::Type type : {QEvent::KeyRelease, QEvent::KeyPress}) {
        // The last argument marks the event as an automatic key repeat.
        QKeyEvent repeat(type, Qt::Key_Up, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(panel.get(), &repeat);
    }
    EXPECT_TRUE(emulator->Jogging());
    QTest::keyRelease(panel.get(), Qt::Key_Up);
    ASSERT_TRUE(ServeUntil([&] { return emulator->JogCancels() == 1; })) << emulator->Received();
    // Only one more line went out for the whole hold.
    EXPECT_EQ(Sent().size(), 3u);
    EXPECT_EQ(Sent().back(), "$J=G21G91Y10000F1000");
}

TEST_F(GrblPanel, AJogFeedThatIsNoPositiveNumberIsRefusedWithAMessage) {
    Connect();
    W<QComboBox>("cboGRBLJogFeed")->setCurrentText("fast");
    Click("sbtGRBLXPlus");
    EXPECT_TRUE(ShownContains("The jog feed must be a positive number."));
    // The refused jog sent nothing; the single line sent is the $G from Sync.
    Sync();
    EXPECT_EQ(Sent().size(), 1u) << "only the sync's $G";
}

TEST_F(GrblPanel, AStepThatIsNoPositiveNumberIsRefusedWithAMessage) {
    Connect();
    W<QComboBox>("cboGRBLStep")->setCurrentText("-1");
    Click("sbtGRBLZPlus");
    EXPECT_TRUE(ShownContains("The step size must be a positive number."));
    Sync();
    EXPECT_EQ(Sent(), (std::vector<std::string>{"$G"}));
}

TEST_F(GrblPanel, ZeroesAxesInTheChosenWorkCoordinates) {
    Connect();
    auto* g56 = W<QPushButton>("sbtGRBLG56");
    auto* g54 = W<QPushButton>("sbtGRBLG54");
    // None of the work-coordinate buttons is checked before one is chosen.
    EXPECT_FALSE(g54->isChecked());  // none is marked at start
    Click("sbtGRBLZeroX");
    Click("sbtGRBLG56");
    EXPECT_TRUE(g56->isChecked());
    Click("sbtGRBLZeroAll");
    Click("sbtGRBLG54");
    EXPECT_TRUE(g54->isChecked());
    EXPECT_FALSE(g56->isChecked());
    ASSERT_TRUE(SentWait(10));
    // After G56 is chosen, zeroing reselects G56 instead of G54; every selection is followed by
    // $G.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"G10L20P0X0", "G54", "$G", "G56", "$G", "G10L20P0X0Y0Z0",
                                                "G56", "$G", "G54", "$G"}));
}

TEST_F(GrblPanel, RunsAMacroOfTwoCommandsAndSavesItWhenChanged) {
    QLineEdit* macro = W<QLineEdit>("txtGRBLMacro0");
    // Semicolons separate the macro's commands; the trailing one adds no empty command.
    macro->setText("G0X1;G0Y2;");
    // Return leaves the field, and leaving it saves the macro to the config file under GRBLMacros.
    QTest::keyClick(macro, Qt::Key_Return);  // the field is left: the macro is saved
    const auto ini = IniFile::Load(config.ConfigFile);
    ASSERT_TRUE(ini.has_value());
    EXPECT_EQ(ini->ReadString("GRBLMacros", "Macro0"), "G0X1;G0Y2;");
    Connect();
    Click("sbtGRBLMacro0");
    ASSERT_TRUE(SentWait(2));
    EXPECT_EQ(Sent(), (std::vector<std::string>{"G0X1", "G0Y2"}));
    EXPECT_TRUE(dialogs.Shown.isEmpty());
}

TEST_F(GrblPanel, AMacroThatCannotBeSavedIsReported) {
    // "blocker" is a plain file, so a path that treats it as a folder cannot be written.
    test::WriteText(dir / "blocker", "");
    config.ConfigFile = dir / "blocker" / "vornik.ini";  // a folder that cannot exist
    QLineEdit* macro = W<QLineEdit>("txtGRBLMacro3");
    macro->setText("$H;");
    QTest::keyClick(macro, Qt::Key_Return);
    ASSERT_EQ(dialogs.Shown.size(), 1);
    EXPECT_TRUE(ShownContains("The macros cannot be saved in")) << dialogs.Shown.join("\n").toStdString();
    EXPECT_TRUE(ShownContains(QString::fromStdString(config.ConfigFile.string())));
}

TEST_F(GrblPanel, StreamsAThreeLineFileTwice) {
    Connect();
    EXPECT_FALSE(W<QPushButton>("sbtGRBLSend")->isEnabled());  // no file yet
    test::WriteText(dir / "three.nc", "G0X1\nG0Y2\nG0X0Y0\n");
    ChooseByDialog(dir / "three.nc");
    // The counter shows lines sent over the file's own length; with two repetitions it ends at "6
    // / 3".
    EXPECT_EQ(Counter(), "0 / 3");
    EXPECT_TRUE(W<QLabel>("lblGRBLFileName")->toolTip().endsWith("three.nc"));
    W<QSpinBox>("spnGRBLRepeat")->setValue(2);
    Click("sbtGRBLSend");
    ASSERT_TRUE(ServeUntil([&] { return !panel->Streaming(); }));
    EXPECT_EQ(Counter(), "6 / 3");
    EXPECT_EQ(Sent(), (std::vector<std::string>{"G0X1", "G0Y2", "G0X0Y0", "G0X1", "G0Y2", "G0X0Y0"}));
    EXPECT_TRUE(statuses.contains("Sent 6 lines, 0 error replies."));
    EXPECT_TRUE(W<QPushButton>("sbtGRBLSend")->isEnabled());
}

TEST_F(GrblPanel, KeepsStreamingAndPollingWhileTheWindowIsBusy) {
    Connect();
    ChooseByDialog(Program(200));
    const int polls = emulator->StatusReports();
    Click("sbtGRBLSend");
    // The window's thread works without serving a single event (a long
    // calculation) until the controller has every line and two more polls.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((Sent().size() < 200 || emulator->StatusReports() < polls + 2) &&
           std::chrono::steady_clock::now() < limit)
        std::this_thread::yield();
    EXPECT_EQ(Sent().size(), 200u);
    EXPECT_GE(emulator->StatusReports(), polls + 2);
    // Only once events are served again does the panel notice the end of the stream and update its
    // counter.
    ASSERT_TRUE(ServeUntil([&] { return !panel->Streaming(); }));
    EXPECT_EQ(Counter(), "200 / 200");
}

TEST_F(GrblPanel, PausesResumesAndAbortsInTheCompactLayout) {
    // A controller that takes a while over each line, so the stream is
    // still running when the test acts.
    emulator = std::make_unique<GrblEmulator>(test::GrblEmulatorOptions{0, std::chrono::milliseconds(1)});
    Connect();
    ChooseSendAndWait();
    ChooseByDialog(Program(5000));
    // Pause before Send holds the controller, so in send-and-wait mode the stream stops with one
    // line sent.
    Click("sbtGRBLPause");
    ASSERT_TRUE(ServeUntil([&] { return emulator->Held(); }));
    EXPECT_EQ(W<QPushButton>("sbtGRBLPause")->text(), "Resume");
    Click("sbtGRBLSend");
    EXPECT_TRUE(panel->Streaming());
    EXPECT_FALSE(W<QPushButton>("sbtGRBLSend")->isEnabled());
    ASSERT_TRUE(ServeUntil([&] { return Counter() == "1 / 5000"; }));

    Click("sbtGrblComp");
    EXPECT_TRUE(panel->Compact());
    // The compact layout resizes the panel to 164 × 416 and moves pause, abort and the counter
    // into the compact File group.
    EXPECT_EQ(panel->size(), QSize(164, 416));
    auto* compactGroup = W<QGroupBox>("grpGRBLCompactFile");
    EXPECT_TRUE(compactGroup->isVisibleTo(panel.get()));
    EXPECT_EQ(compactGroup->title(), "File");
    EXPECT_FALSE(W<QWidget>("tabGRBL")->isVisibleTo(panel.get()));
    EXPECT_FALSE(W<QWidget>("grpGRBLConnection")->isVisibleTo(panel.get()));
    for (const char* name : {"sbtGRBLPause", "sbtGRBLAbort", "txtGRBLCounter"}) {
        EXPECT_TRUE(compactGroup->isAncestorOf(W<QWidget>(name))) << name;
        EXPECT_TRUE(W<QWidget>(name)->isVisibleTo(panel.get())) << name;
        EXPECT_TRUE(W<QWidget>(name)->isEnabled()) << name;
    }
    EXPECT_EQ(W<QPushButton>("sbtGrblComp")->text(), "Expand");

    Click("sbtGRBLPause");  // resume
    ASSERT_TRUE(ServeUntil([&] { return SentLines() >= 5; }));
    Click("sbtGRBLPause");
    ASSERT_TRUE(ServeUntil([&] { return emulator->Held(); }));
    // Aborting while the controller holds stops the stream; the status names how many lines had
    // gone out.
    Click("sbtGRBLAbort");
    ASSERT_TRUE(ServeUntil([&] { return !panel->Streaming(); }));
    const int sent = SentLines();
    EXPECT_LT(sent, 5000);
    EXPECT_TRUE(statuses.contains(QString("Stream aborted after %1 lines.").arg(sent)));
    Click("sbtGRBLPause");  // resume: the controller answers what it holds
    Sync();
    // Nothing was sent after the abort.
    EXPECT_EQ(Sent().size(), static_cast<std::size_t>(sent) + 1);
    EXPECT_TRUE(panel->Connected());

    Click("sbtGrblComp");
    EXPECT_FALSE(panel->Compact());
    // Expanding restores the 482 × 536 size and moves the controls back to the File tab.
    EXPECT_EQ(panel->size(), QSize(482, 536));
    EXPECT_TRUE(W<QWidget>("tabGrblFile")->isAncestorOf(W<QWidget>("sbtGRBLPause")));
    EXPECT_FALSE(compactGroup->isVisibleTo(panel.get()));
}

TEST_F(GrblPanel, StreamsBufferedByDefaultAndRemembersTheChosenMode) {
    auto* mode = W<QComboBox>("cboGRBLStreamMode");
    EXPECT_EQ(mode->currentText(), "Buffered");
    EXPECT_EQ(mode->itemText(1), "Send and wait");
    mode->setCurrentIndex(1);
    // setCurrentIndex alone does not emit activated; the mode is stored in the config only on
    // activation, as "SendResponse".
    emit mode->activated(1);
    EXPECT_EQ(IniFile::Load(config.ConfigFile)->ReadString("GRBLPanel", "StreamMode"), "SendResponse");
    panel->hide();
    mode->setCurrentIndex(0);
    panel->show();
    // Showing the panel reads the stored mode again, overriding the index set while hidden.
    EXPECT_EQ(mode->currentIndex(), 1) << "read again when the panel is shown";

    // Buffered: with the controller holding its answers, several lines go
    // out at once, as many as its input buffer takes.
    mode->setCurrentIndex(0);
    emit mode->activated(0);
    Connect();
    ChooseByDialog(Program(100));
    // A stalled emulator withholds its answers, so only the buffered mode keeps sending.
    emulator->SetStalled(true);
    Click("sbtGRBLSend");
    EXPECT_FALSE(mode->isEnabled()) << "no change of mode while streaming";
    // More than 100 bytes waiting in the controller's buffer means several of the roughly 12-byte
    // lines went out unanswered, and LostBytes 0 shows the buffer never overflowed.
    ASSERT_TRUE(ServeUntil([&] { return emulator->PeakBufferBytes() > 100; }));
    EXPECT_GT(SentLines(), 5);
    EXPECT_EQ(emulator->LostBytes(), 0);
    EXPECT_EQ(Acknowledged(), "No line acknowledged yet.");
    emulator->SetStalled(false);
    ASSERT_TRUE(ServeUntil([&] { return !panel->Streaming(); }));
    EXPECT_EQ(Counter(), "100 / 100");
    EXPECT_EQ(Acknowledged(), "Last acknowledged: line 100.");
    EXPECT_EQ(Sent().size(), 100u);
    EXPECT_TRUE(mode->isEnabled());
}

TEST_F(GrblPanel, AnAbortedBufferedStreamShowsTheLastLineTheControllerAnswered) {
    emulator = std::make_unique<GrblEmulator>(test::GrblEmulatorOptions{0, std::chrono::milliseconds(1)});
    Connect();
    ChooseByDialog(Program(5000));
    Click("sbtGRBLSend");
    ASSERT_TRUE(ServeUntil([&] { return Acknowledged().startsWith("Last acknowledged: line"); }));
    Click("sbtGRBLPause");
    ASSERT_TRUE(ServeUntil([&] { return emulator->Held(); }));
    Click("sbtGRBLAbort");
    ASSERT_TRUE(ServeUntil([&] { return !panel->Streaming(); }));
    const int sent = SentLines();
    EXPECT_TRUE(statuses.contains(QString("Stream aborted after %1 lines.").arg(sent)));
    const QString stopped = Acknowledged();
    ASSERT_TRUE(stopped.startsWith("Last acknowledged: line"));
    // The acknowledged text reads "Last acknowledged: line N."; field 3 is "N." and chopped(1)
    // drops the period.
    EXPECT_LT(stopped.section(' ', 3, 3).chopped(1).toInt(), sent) << "lines are still in the controller";
    // The next Send is offered to go on after the last acknowledged line.
    EXPECT_EQ(W<QSpinBox>("spnGRBLFromLine")->value(), stopped.section(' ', 3, 3).chopped(1).toInt() + 1);
    // The lines still in the controller run when it resumes, and count.
    Click("sbtGRBLPause");
    ASSERT_TRUE(ServeUntil([&] {
        return Acknowledged() == QString("Last acknowledged: line %1.").arg(sent);
    })) << Acknowledged().toStdString();
}

TEST_F(GrblPanel, SendStartsAtTheChosenLineAfterTheRestoredState) {
    Connect();
    test::WriteText(dir / "resume.nc", "G21\nM4 S100\nG1 X5 F700\nG1 Y5\nG1 X0\n");
    ChooseByDialog(dir / "resume.nc");
    W<QSpinBox>("spnGRBLFromLine")->setValue(4);
    Click("sbtGRBLSend");
    ASSERT_TRUE(ServeUntil([&] { return !panel->Streaming(); }));
    EXPECT_EQ(Sent(), (std::vector<std::string>{"G21", "G90", "M5", "G0X5", "G1X5", "F700", "M4S100", "G1 Y5",
                                                "G1 X0"}));
    // The counter counts only file lines sent, 2 of 5, not the preamble.
    EXPECT_EQ(Counter(), "2 / 5");
    EXPECT_EQ(W<QSpinBox>("spnGRBLFromLine")->value(), 1) << "a completed run starts from the top next time";
}

TEST_F(GrblPanel, OverrideButtonsSendTheirBytesAndTheReportedValuesAreShown) {
    EXPECT_FALSE(W<QWidget>("tabGrblOverrides")->isEnabled());
    Connect();
    EXPECT_TRUE(W<QWidget>("tabGrblOverrides")->isEnabled());
    Click("sbtGRBLFeedPlus10");
    Click("sbtGRBLFeedPlus10");
    Click("sbtGRBLFeedMinus1");
    Click("sbtGRBLRapid25");
    Click("sbtGRBLPowerMinus10");
    // Power goes 100 → 90 after the first press and reaches 10 after nine; the twelve further
    // presses leave it there.
    for (int i = 0; i < 12; ++i) Click("sbtGRBLPowerMinus10");  // stops at 10 %
    ASSERT_TRUE(ServeUntil([&] { return W<QLabel>("lblGRBLPowerOv")->text() == "10%"; }));
    // Feed: 100 + 10 + 10 − 1 = 119.
    EXPECT_EQ(W<QLabel>("lblGRBLFeedOv")->text(), "119%");
    EXPECT_EQ(W<QLabel>("lblGRBLRapidOv")->text(), "25%");
    Click("sbtGRBLFeedReset");
    Click("sbtGRBLPowerReset");
    Click("sbtGRBLRapid100");
    ASSERT_TRUE(ServeUntil([&] { return W<QLabel>("lblGRBLPowerOv")->text() == "100%"; }));
    EXPECT_EQ(W<QLabel>("lblGRBLFeedOv")->text(), "100%");
    EXPECT_EQ(W<QLabel>("lblGRBLRapidOv")->text(), "100%");
    EXPECT_EQ((emulator->Overrides()), (std::array<int, 3>{100, 100, 100}));
    Sync();
    // Override buttons send single real-time bytes, not lines, so Sent holds only the $G from
    // Sync.
    EXPECT_EQ(Sent().size(), 1u) << "no override byte ended up in a line";
}

TEST_F(GrblPanel, TheSettingsTabListsEditsBacksUpAndRestoresTheSettings) {
    Connect();
    auto* table = W<QTableWidget>("tblGRBLSettings");
    // A backup before any read is refused with a message.
    Click("sbtGRBLBackupSettings");
    EXPECT_TRUE(ShownContains("Read the controller's settings first."));
    Click("sbtGRBLReadSettings");
    // The emulator lists 34 settings; columns are number, value, description and type, and only
    // the value is editable.
    ASSERT_TRUE(ServeUntil([&] { return table->rowCount() == 34; }));
    auto row = [&](int number) {
        for (int r = 0; r < table->rowCount(); ++r)
            if (table->item(r, 0)->text() == QString::number(number)) return r;
        return -1;
    };
    const int laser = row(32);
    ASSERT_GE(laser, 0);
    EXPECT_EQ(table->item(laser, 2)->text(), "Laser-mode enable");
    EXPECT_EQ(table->item(laser, 3)->text(), "boolean");
    EXPECT_FALSE(table->item(laser, 2)->flags() & Qt::ItemIsEditable);

    // An edit is written alone and shown once the controller took it.
    table->item(laser, 1)->setText("1");
    ASSERT_TRUE(ServeUntil([&] { return statuses.contains("$32=1 written."); }));
    EXPECT_EQ(Sent().back(), "$32=1");
    // A non-numeric value is refused and the cell goes back to its previous value.
    table->item(row(0), 1)->setText("ten");
    EXPECT_TRUE(ShownContains("A setting's value must be a number."));
    EXPECT_EQ(table->item(row(0), 1)->text(), "10");

    const auto backup = dir / "laser.txt";
    dialogs.Files.push_back(QString::fromStdString(backup.string()));
    Click("sbtGRBLBackupSettings");
    EXPECT_TRUE(
        statuses.contains(QString("Saved 34 settings in %1.").arg(QString::fromStdString(backup.string()))));
    EXPECT_NE(test::ReadText(backup).find("\n$32=1\n"), std::string::npos);

    // A restore that the controller refuses part way says which setting.
    test::WriteText(dir / "other.txt", "$32=0\n$99=1\n$130=410\n");
    dialogs.Files.push_back(QString::fromStdString((dir / "other.txt").string()));
    Click("sbtGRBLRestoreSettings");
    ASSERT_TRUE(ServeUntil([&] { return ShownContains("The controller refused $99=1: error:3"); }));
    EXPECT_EQ(table->item(row(32), 1)->text(), "0");
    EXPECT_EQ(table->item(row(130), 1)->text(), "200.000");
    dialogs.Files.push_back(QString::fromStdString(backup.string()));
    Click("sbtGRBLRestoreSettings");
    ASSERT_TRUE(ServeUntil([&] { return statuses.contains("Restored 34 settings."); }));
    EXPECT_EQ(table->item(row(32), 1)->text(), "1");
    EXPECT_TRUE(emulator->NotAlone().empty());
}

TEST_F(GrblPanel, APulledCableStopsTheStreamWithAMessageAndDisconnects) {
    Connect();
    ChooseByDialog(Program(100));
    // Two opening lines plus five streamed lines, then the emulator drops the link.
    emulator->DisconnectAfterLines(2 + 5);
    Click("sbtGRBLSend");
    ASSERT_TRUE(ServeUntil([&] { return !panel->Connected(); }));
    EXPECT_FALSE(panel->Streaming());
    EXPECT_TRUE(ShownContains(
        QString("The connection on %1 was lost").arg(QString::fromStdString(emulator->PortPath()))))
        << dialogs.Shown.join("\n").toStdString();
    // On a lost link the port button reads Open again and the connection groups are disabled.
    EXPECT_EQ(W<QPushButton>("sbtGRBLOpenPort")->text(), "Open");
    ExpectConnectionGroups(false);
}

TEST_F(GrblPanel, AControllerRestartDuringTheStreamStopsItAndClosesThePort) {
    Connect();
    ChooseSendAndWait();
    ChooseByDialog(Program(100));
    // With answers withheld in send-and-wait mode, exactly one line is out when the restart comes.
    emulator->SetStalled(true);
    Click("sbtGRBLSend");
    ASSERT_TRUE(ServeUntil([&] { return Counter() == "1 / 100"; }));
    emulator->Restart();
    ASSERT_TRUE(ServeUntil([&] { return !panel->Connected(); }));
    EXPECT_FALSE(panel->Streaming());
    EXPECT_TRUE(ShownContains("The controller restarted during the stream, after 1 lines."))
        << dialogs.Shown.join("\n").toStdString();
    EXPECT_TRUE(ShownContains("No line acknowledged yet."));
    EXPECT_EQ(Acknowledged(), "No line acknowledged yet.");
    ExpectConnectionGroups(false);
}

TEST_F(GrblPanel, AfterResetSendSendsNothingUntilThePortIsOpenedAgain) {
    Connect();
    ChooseByDialog(Program(3));
    Click("sbtGRBLReset");
    // Each opening of the port resets the emulator once, so the reset button brings the count to
    // 2.
    ASSERT_TRUE(ServeUntil([&] { return emulator->Resets() == 2; }));
    Click("sbtGRBLSend");
    EXPECT_FALSE(panel->Streaming());
    // After a reset Send is refused until the port is closed and reopened.
    EXPECT_TRUE(ShownContains("close the port and open it again"));
    EXPECT_TRUE(panel->Connected());
    Click("sbtGRBLOpenPort");  // close
    EXPECT_FALSE(panel->Connected());
    Connect();
    Click("sbtGRBLSend");
    ASSERT_TRUE(ServeUntil([&] { return !panel->Streaming(); }));
    EXPECT_EQ(Counter(), "3 / 3");
}

TEST_F(GrblPanel, HidingWhileConnectedClosesThePortAndShowingStartsDisconnected) {
    Connect();
    W<QCheckBox>("chkGRBLShowPos")->setChecked(true);
    // Hiding while connected closes the port and stops the marker.
    Click("sbtGRBLExit");
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(panel->Connected());
    EXPECT_EQ(marker.calls.back(), "stop");
    // The port is free again: nothing holds its lock.
    panel->show();
    EXPECT_FALSE(panel->Connected());
    ExpectConnectionGroups(false);
    // Showing again starts the marker because the show-position box is still ticked, but does not
    // reconnect.
    EXPECT_EQ(marker.calls.back(), "start");  // the box is still ticked
    Connect();
    // The new opening reset the restarted link once more, for a count of 2.
    EXPECT_EQ(emulator->Resets(), 2);
}

TEST_F(GrblPanel, OpeningAPortThatDoesNotExistLeavesThePanelDisconnected) {
    // A path inside the temporary folder that was never created.
    const QString missing = QString::fromStdString((dir / "ttyUSB99").string());
    W<QComboBox>("cboGRBLPort")->setCurrentText(missing);
    Click("sbtGRBLOpenPort");
    EXPECT_FALSE(panel->Connected());
    ExpectConnectionGroups(false);
    EXPECT_EQ(W<QPushButton>("sbtGRBLOpenPort")->text(), "Open");
    EXPECT_TRUE(ShownContains("There is no serial port " + missing + "."));
}

TEST_F(GrblPanel, TheMarkerFollowsTheReportedPositionWhileItsBoxIsTicked) {
    Connect();
    W<QCheckBox>("chkGRBLShowPos")->setChecked(true);
    QLineEdit* command = W<QLineEdit>("txtGRBLCommand");
    command->setText("G0X2Y-1Z0.25");
    QTest::keyClick(command, Qt::Key_Return);
    ASSERT_TRUE(ServeUntil([&] {
        // The marker receives the reported position once the move is done.
        return std::find(marker.calls.begin(), marker.calls.end(), "move 2 -1 0.25") != marker.calls.end();
    }));
    EXPECT_EQ(marker.calls.front(), "start");
    W<QCheckBox>("chkGRBLShowPos")->setChecked(false);
    EXPECT_EQ(marker.calls.back(), "stop");
}

TEST_F(GrblPanel, VerboseListsTheStatusReports) {
    Connect();
    // Status reports are not listed until the verbose box is ticked.
    EXPECT_FALSE(Listed("<Idle"));
    W<QCheckBox>("chkGRBLVerbose")->setChecked(true);
    ASSERT_TRUE(ServeUntil([&] { return Listed("<Idle|WPos:"); }));
}

TEST_F(GrblPanel, StreamsTheEditorsTextAsItIsWhenSent) {
    std::optional<std::string> text = "G0X1\nG0X2\n";
    panel->EditorText = [&] { return text; };
    Connect();
    // Choosing the editor's text counts its two lines but does not keep the text.
    Click("sbtGRBLEditorText");
    EXPECT_EQ(W<QLabel>("lblGRBLFileName")->text(), "(the G-code editor's text)");
    EXPECT_EQ(Counter(), "0 / 2");
    text = "G0X5\nG0X6\nG0X7\n";  // edited after choosing, not saved
    // The text is fetched again at Send, so the three edited lines go out.
    Click("sbtGRBLSend");
    ASSERT_TRUE(ServeUntil([&] { return !panel->Streaming(); }));
    EXPECT_EQ(Sent(), (std::vector<std::string>{"G0X5", "G0X6", "G0X7"}));
    EXPECT_EQ(Counter(), "3 / 3");

    // An empty optional means no program is open in the editor.
    text.reset();
    Click("sbtGRBLEditorText");
    EXPECT_TRUE(ShownContains("The G-code editor has no program open."));
}

TEST_F(GrblPanel, TakesTheLastOutputOrSaysThereIsNone) {
    QString last;
    panel->LastOutput = [&] { return last; };
    Connect();
    // An empty last output means nothing has been written yet.
    Click("sbtGRBLLastOutput");
    EXPECT_TRUE(ShownContains("No G-code program has been written yet."));
    last = QString::fromStdString(Program(4, "written.nc").string());
    Click("sbtGRBLLastOutput");
    EXPECT_EQ(panel->FileName(), last);
    EXPECT_EQ(Counter(), "0 / 4");
    last = QString::fromStdString((dir / "gone.nc").string());
    // A remembered file that no longer exists is reported as unreadable.
    Click("sbtGRBLLastOutput");
    EXPECT_TRUE(ShownContains(last + " cannot be read."));
}

// ---- the port list and the messages of a refused port ----------------------

struct PortMessage {
    // One port-error case: the gtest name, the error, the access details and the exact message.
    const char* name;
    TLinkError error;
    TPortAccess access;
    const char* expected;
};

class GrblPortMessages : public ::testing::TestWithParam<PortMessage> {};

TEST_P(GrblPortMessages, SayWhatHappenedAndWhatToDo) {
    TLanguage english;
    ASSERT_TRUE(english.Open(Resources(), "languages/english"));
    const PortMessage& c = GetParam();
    // The English language file and the built-in texts must give the same message.
    EXPECT_EQ(PortErrorText(english, c.error, "/dev/ttyUSB0", c.access).toStdString(), c.expected);
    // Without a language file the built-in text says the same.
    EXPECT_EQ(PortErrorText(TLanguage(), c.error, "/dev/ttyUSB0", c.access).toStdString(), c.expected);
}

// For PermissionDenied the access flag chooses the message: true names the group to join, false
// reports the port as held by another program.
INSTANTIATE_TEST_SUITE_P(
    GrblErrors, GrblPortMessages,
    ::testing::Values(
        PortMessage{"NotFound", TLinkError::NotFound, {}, "There is no serial port /dev/ttyUSB0."},
        PortMessage{
            "PermissionDeniedNamesTheGroup",
            TLinkError::PermissionDenied,
            {true, "dialout"},
            "You have no permission to use the serial port /dev/ttyUSB0.\r\nAdd your user to the group "
            "dialout (sudo usermod -aG dialout $USER), then log out and in again."},
        PortMessage{
            "PermissionDeniedOtherGroup",
            TLinkError::PermissionDenied,
            {true, "uucp"},
            "You have no permission to use the serial port /dev/ttyUSB0.\r\nAdd your user to the group "
            "uucp (sudo usermod -aG uucp $USER), then log out and in again."},
        PortMessage{"LockedByAnotherProgram",
                    TLinkError::PermissionDenied,
                    {false, "dialout"},
                    "The serial port /dev/ttyUSB0 is in use by another program."},
        PortMessage{"NotSerial", TLinkError::NotSerial, {}, "/dev/ttyUSB0 is not a serial port."},
        PortMessage{"Lost",
                    TLinkError::Lost,
                    {},
                    "The connection on /dev/ttyUSB0 was lost (cable pulled or device removed). The port is "
                    "closed."}),
    [](const auto& p) { return std::string(p.param.name); });

// Every text the panel looks up is in every shipped language.
TEST(GrblTexts, EveryKeyThePanelUsesIsShipped) {
    std::set<std::string> keys;
    // Caption keys appear as Text("key") or GrblCaption(x, "key") and are stored with ".Caption";
    // message keys appear as text("key") or GrblMessage(x, "key").
    const std::regex caption(R"((?:\bText|GrblCaption\(\s*[\w.]+\s*,)\s*\(?\s*"(\w+)\")");
    const std::regex message(R"((?:\btext|GrblMessage\(\s*[\w.]+\s*,)\s*\(?\s*"(\w+)\")");
    for (const auto& entry : std::filesystem::directory_iterator(VORNIK_SOURCE_DIR "/src/app/grbl_panel")) {
        std::ifstream in(entry.path());
        std::stringstream s;
        s << in.rdbuf();
        const std::string text = s.str();
        for (auto [re, suffix] : {std::pair{&caption, ".Caption"}, std::pair{&message, ""}})
            for (std::sregex_iterator it(text.begin(), text.end(), *re), end; it != end; ++it)
                keys.insert((*it)[1].str() + suffix);
    }
    // Requiring more than 20 keys catches patterns that stop matching, which would make the check
    // below pass on nothing.
    EXPECT_GT(keys.size(), 20u);
    for (const char* name : {"english", "italiano"}) {
        TLanguage lang;
        ASSERT_TRUE(lang.Open(Resources(), std::string("languages/") + name));
        for (const std::string& key : keys)
            EXPECT_TRUE(lang.File()->HasKey("frmGRBL", key)) << name << ".lng lacks [frmGRBL] " << key;
    }
}

// ---- the main window's command ---------------------------------------------

using GrblWindow = test::WindowFixture;

// The menu command shows the panel disconnected, named "GRBL control panel".
TEST_F(GrblWindow, TheCommandShowsThePanelWhichStreamsTheEditorsText) {
    QAction* command = w->findChild<QAction*>("mnuCncGrbl");
    ASSERT_TRUE(command);
    EXPECT_TRUE(command->isEnabled());
    command->trigger();
    TfrmGRBL& panel = w->GrblPanel();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_FALSE(panel.Connected());
    EXPECT_EQ(panel.windowTitle(), "GRBL control panel");
    // Until the editor has a tab, the editor text is empty; a new tab gives an empty string.
    EXPECT_FALSE(panel.EditorText().has_value());  // no editor yet
    w->GCodeEditor().NewTab();
    EXPECT_EQ(panel.EditorText(), std::optional<std::string>(""));
    EXPECT_TRUE(panel.LastOutput().isEmpty());
    panel.hide();
}

// The connected controller's settings become a machine profile of the data
// folder under the name the user gives; without a connection a message says
// why nothing happens.
TEST_F(GrblPanel, SavesTheControllersSettingsAsAMachineProfile) {
    // Without a connection, a message asks to open the port first and no reading starts.
    panel->SaveMachineProfile();
    EXPECT_TRUE(ShownContains("Open the controller's port first"));
    EXPECT_FALSE(panel->ReadingMachine());
    Connect();
    // The typed name becomes the profile's file name, machines/router.ini in the data folder.
    dialogs.Inputs.push_back("router");
    panel->SaveMachineProfile();
    ASSERT_TRUE(ServeUntil([&] { return !panel->ReadingMachine(); }));
    const auto file = dir / "machines" / "router.ini";
    ASSERT_TRUE(std::filesystem::exists(file)) << dialogs.Shown.join("\n").toStdString();
    // What the emulated controller lists ($110, $120, ...) is what was saved.
    const TMachineProfile saved = LoadMachineProfile(file);
    // A positive first maximum rate shows the controller's values were saved.
    EXPECT_GT(saved.MaxRate[0], 0);
    EXPECT_TRUE(statuses.contains("Machine profile router saved"));
}

}  // namespace
}  // namespace vornik

// The GRBL link end to end: the engine on the QSerialPort transport against
// the emulated controller on a pseudo-terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "grbl_emulator.h"
#include "machine/grbl_cnc.h"
#include "platform/qt_ticker.h"
#include "platform/serial_transport.h"
#include "serial_wait.h"
#include "test_support.h"

namespace vornik {
namespace {

using test::GrblEmulator;
using test::ServeUntil;

class Recorder : public IGrblDisplay {
public:
    void LineCounterChanged(const std::string& text) override { counter = text; }
    void StreamErrorReply(int line, int, const std::string& reply) override {
        errors.push_back(std::to_string(line) + " " + reply);
    }
    void StreamFinished(const TStreamResult& result) override { finished.push_back(result); }
    void LinkLost(TLinkError error) override { lost.push_back(error); }
    std::string counter;
    std::vector<std::string> errors;
    std::vector<TStreamResult> finished;
    std::vector<TLinkError> lost;
};

class SerialLink : public ::testing::Test {
protected:
    void OpenAndSettle() {
        ASSERT_EQ(link.Open({emulator.PortPath(), 115200}), TLinkError::None);
        ASSERT_TRUE(ServeUntil([&] { return link.Idle(); }));
    }
    std::filesystem::path File(const std::string& text) {
        const auto path = dir / "job.nc";
        test::WriteText(path, text);
        return path;
    }
    int LineEndsReceived() const {
        const std::string bytes = emulator.Received();
        return static_cast<int>(std::count(bytes.begin(), bytes.end(), '\n'));
    }

    test::TempDir dir;
    GrblEmulator emulator;
    Recorder display;
    TSerialTransport transport;
    TQtTicker ticker{[this] { link.Tick(); }};
    TGRBLCnc link{transport, ticker, {}, &display};
};

TEST_F(SerialLink, TheOpeningTextReachesTheControllerAfterItsRestart) {
    OpenAndSettle();
    EXPECT_EQ(emulator.Resets(), 1);
    EXPECT_EQ(emulator.Lines(), (std::vector<std::string>{"$10=2", "$G"}));
    EXPECT_NE(std::find(link.Output().begin(), link.Output().end(), GrblEmulator::kBanner),
              link.Output().end());
}

TEST_F(SerialLink, JogCancelStopsAContinuousJogWhereItIs) {
    OpenAndSettle();
    ASSERT_TRUE(link.Grbl11());
    link.SetJogFeed(600);  // 10 mm/s: the open-ended jog would take 1000 s
    ASSERT_TRUE(link.JogStart(TJogAxis::XPlus));
    ASSERT_TRUE(ServeUntil([&] { return emulator.Jogging(); }));
    ASSERT_TRUE(ServeUntil([&] { return link.Idle(); }));  // the $J= line is answered at once
    link.JogStop();
    ASSERT_TRUE(ServeUntil([&] { return emulator.JogCancels() == 1; }));
    EXPECT_FALSE(emulator.Jogging());
    const double x = emulator.Position()[0];
    EXPECT_GT(x, 0);
    EXPECT_LT(x, 10000);
    EXPECT_EQ(emulator.Position()[0], x) << "it stays stopped";
}

TEST_F(SerialLink, StepJogsStopAtTheSoftLimitsTheControllerListed) {
    OpenAndSettle();
    // Soft limits on with 20 mm of X travel, and the machine at X0 by its
    // report (the emulator's machine and work positions agree).
    link.SendCommandLine("$20=1");
    link.SendCommandLine("$130=20");
    link.SendCommandLine("$$");
    link.SetMachinePositionReport(true);
    ASSERT_TRUE(ServeUntil([&] { return link.Idle() && link.SoftLimitTravel(); }));
    link.RequestStatus();
    ASSERT_TRUE(ServeUntil([&] { return link.MachinePosition().has_value(); }));
    link.SetJogFeed(60000);
    ASSERT_TRUE(link.Jog(TJogAxis::XMinus, "15"));
    ASSERT_TRUE(ServeUntil([&] { return link.Idle() && !emulator.Jogging(); }));
    link.RequestStatus();
    ASSERT_TRUE(ServeUntil([&] { return link.MachinePosition() && (*link.MachinePosition())[0] < -1; }));
    EXPECT_TRUE(link.Jog(TJogAxis::XMinus, "15"));  // 5 mm are left
    ASSERT_TRUE(ServeUntil([&] { return link.Idle() && !emulator.Jogging(); }));
    EXPECT_EQ(emulator.Position()[0], -20);
    EXPECT_EQ(emulator.Lines().back(), "$J=G21G91X-5F60000");
    // The controller itself refuses a jog past its limit.
    link.SendCommandLine("$J=G91X-1F100");
    ASSERT_TRUE(ServeUntil([&] { return link.Idle(); }));
    EXPECT_EQ(link.Output().back(), "error:15 (the jog target is beyond the machine's travel: jog ignored)");
}

TEST_F(SerialLink, StreamsAFileWithLineFeedsAndCountsErrorReplies) {
    OpenAndSettle();
    emulator.SetErrorFor("G99", 20);
    link.SetFileName(File("G0X1\r\nG99\nG1Y2F100"));
    link.CountLines();
    ASSERT_TRUE(link.StartStream(2));
    ASSERT_TRUE(ServeUntil([&] { return !link.Streaming(); }));
    const std::vector<std::string> lines = emulator.Lines();
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()),
              (std::vector<std::string>{"G0X1", "G99", "G1Y2F100", "G0X1", "G99", "G1Y2F100"}));
    EXPECT_NE(emulator.Received().find("G0X1\nG99\nG1Y2F100\nG0X1\n"), std::string::npos);
    EXPECT_EQ(display.counter, "6 / 3");
    EXPECT_EQ(display.errors, (std::vector<std::string>{"2 error:20", "2 error:20"}));
    ASSERT_EQ(display.finished.size(), 1u);
    EXPECT_EQ(display.finished[0].end, TStreamEnd::Completed);
}

TEST_F(SerialLink, WaitsForTheAnswerBeforeTheNextLine) {
    link.SetStreamMode(TStreamMode::SendResponse);
    OpenAndSettle();
    emulator.SetStalled(true);
    link.SetFileName(File("G0X1\nG0X2\nG0X3\n"));
    const int before = LineEndsReceived();
    ASSERT_TRUE(link.StartStream(1));
    ASSERT_TRUE(ServeUntil([&] { return LineEndsReceived() == before + 1; }));
    // Two more status polls answered: half a second of an unanswered line.
    const int polls = emulator.StatusReports();
    ASSERT_TRUE(ServeUntil([&] { return emulator.StatusReports() >= polls + 2; }));
    EXPECT_EQ(LineEndsReceived(), before + 1);
    EXPECT_EQ(link.SentCount(), 1);
    emulator.SetStalled(false);
    ASSERT_TRUE(ServeUntil([&] { return !link.Streaming(); }));
    EXPECT_EQ(link.SentCount(), 3);
}

TEST_F(SerialLink, BufferedStreamingKeepsSeveralLinesUnansweredButNoMoreThanFit) {
    OpenAndSettle();
    emulator.SetStalled(true);
    std::string job;
    for (int i = 0; i < 20; ++i) job += "G1X" + std::to_string(10 + i) + ".000Y2.000\n";  // 16 bytes each
    link.SetFileName(File(job));
    const int before = LineEndsReceived();
    ASSERT_TRUE(link.StartStream(1));
    ASSERT_TRUE(ServeUntil([&] { return LineEndsReceived() == before + 7; }));
    const int polls = emulator.StatusReports();
    ASSERT_TRUE(ServeUntil([&] { return emulator.StatusReports() >= polls + 2; }));
    EXPECT_EQ(LineEndsReceived(), before + 7);
    EXPECT_EQ(emulator.LostBytes(), 0);
    emulator.SetStalled(false);
    ASSERT_TRUE(ServeUntil([&] { return !link.Streaming(); }));
    EXPECT_EQ(link.SentCount(), 20);
    EXPECT_EQ(emulator.LostBytes(), 0);
}

TEST_F(SerialLink, TheEmulatedInputBufferLosesWhatOverfillsIt) {
    // The check of the tests below: a sender that ignores the buffer loses
    // bytes, as on the real board.
    OpenAndSettle();
    emulator.SetStalled(true);
    std::string burst;
    for (int i = 0; i < 20; ++i) burst += "G1X" + std::to_string(10 + i) + ".000Y2.000\n";  // 16 bytes each
    const std::size_t before = emulator.Received().size();
    ASSERT_TRUE(transport.Write(burst));
    ASSERT_TRUE(ServeUntil([&] { return emulator.Received().size() == before + burst.size(); }));
    EXPECT_EQ(emulator.LostBytes(), 320 - 127);
    EXPECT_EQ(emulator.PeakBufferBytes(), 127);
}

// The tests below use a controller that spends a little time on every line,
// so that a buffered sender keeps its input buffer full.

std::string ProgramLine(int i) {
    return "G1X" + std::to_string(i % 300) + "." + std::to_string(i % 7) + "Y" + std::to_string(i) + "S" +
           std::to_string(i % 1000);
}

std::filesystem::path WriteProgram(const std::filesystem::path& path, int lines,
                                   const std::map<int, std::string>& replaced = {}) {
    std::string text;
    for (int i = 1; i <= lines; ++i) {
        const auto it = replaced.find(i);
        text += (it != replaced.end() ? it->second : ProgramLine(i)) + "\n";
    }
    test::WriteText(path, text);
    return path;
}

std::vector<std::string> StreamedLines(const GrblEmulator& emulator) {
    const std::vector<std::string> lines = emulator.Lines();
    return std::vector<std::string>(lines.begin() + 2, lines.end());  // after "$10=2" and "$G"
}

TEST_F(SerialLink, AFiveThousandLineProgramArrivesCompleteAndInOrderWithoutOverflow) {
    GrblEmulator slow({0, std::chrono::microseconds(150)});
    TSerialTransport port;
    Recorder shown;
    TQtTicker timer{[] {}};
    TGRBLCnc sender{port, timer, {}, &shown};
    ASSERT_EQ(sender.Open({slow.PortPath(), 115200}), TLinkError::None);
    ASSERT_TRUE(ServeUntil([&] { return sender.Idle(); }));
    slow.SetErrorFor(ProgramLine(3000), 33);
    sender.SetFileName(WriteProgram(dir / "job.nc", 5000));
    ASSERT_TRUE(sender.StartStream(1));
    ASSERT_TRUE(ServeUntil([&] { return !sender.Streaming(); }, std::chrono::seconds(60)));
    const std::vector<std::string> lines = StreamedLines(slow);
    ASSERT_EQ(lines.size(), 5000u);
    for (int i = 1; i <= 5000; ++i) ASSERT_EQ(lines[static_cast<std::size_t>(i - 1)], ProgramLine(i)) << i;
    EXPECT_EQ(slow.LostBytes(), 0);
    EXPECT_GT(slow.PeakBufferBytes(), 100) << "the buffer was never filled: the test proves nothing";
    EXPECT_LE(slow.PeakBufferBytes(), 127);
    EXPECT_EQ(shown.errors, std::vector<std::string>{"3000 error:33"});
    ASSERT_EQ(shown.finished.size(), 1u);
    EXPECT_EQ(shown.finished[0].end, TStreamEnd::Completed);
    EXPECT_EQ(shown.finished[0].sent, 5000);
}

TEST_F(SerialLink, ASettingInTheMiddleOfAProgramIsSentAlone) {
    GrblEmulator slow({0, std::chrono::microseconds(150)});
    TSerialTransport port;
    Recorder shown;
    TQtTicker timer{[] {}};
    TGRBLCnc sender{port, timer, {}, &shown};
    ASSERT_EQ(sender.Open({slow.PortPath(), 115200}), TLinkError::None);
    ASSERT_TRUE(ServeUntil([&] { return sender.Idle(); }));
    sender.SetFileName(WriteProgram(dir / "job.nc", 400, {{200, "$110=500"}, {300, "G10 L20 P1 X0 Y0"}}));
    ASSERT_TRUE(sender.StartStream(1));
    ASSERT_TRUE(ServeUntil([&] { return !sender.Streaming(); }, std::chrono::seconds(60)));
    ASSERT_EQ(StreamedLines(slow).size(), 400u);
    EXPECT_EQ(StreamedLines(slow)[199], "$110=500");
    const std::vector<std::string> crowded = slow.NotAlone();
    EXPECT_EQ(std::count(crowded.begin(), crowded.end(), "$110=500"), 0);
    EXPECT_EQ(std::count(crowded.begin(), crowded.end(), "G10 L20 P1 X0 Y0"), 0);
    EXPECT_GT(slow.PeakBufferBytes(), 100);
    EXPECT_EQ(slow.LostBytes(), 0);
}

TEST_F(SerialLink, PauseHoldsTheControllerAndResumeFreesIt) {
    OpenAndSettle();
    link.Pause();
    ASSERT_TRUE(ServeUntil([&] { return emulator.Held(); }));
    ASSERT_TRUE(ServeUntil([&] { return !link.StatusFields().empty() && link.StatusFields()[0] == "Hold"; }));
    link.SendCommandLine("G0X5");
    EXPECT_FALSE(link.Idle());
    link.Resume();
    ASSERT_TRUE(ServeUntil([&] { return link.Idle(); }));
    ASSERT_TRUE(
        ServeUntil([&] { return link.StatusFields().size() > 2 && link.StatusFields()[2] == "5.000"; }));
}

TEST_F(SerialLink, ResetRestartsTheControllerAndRefusesToStreamUntilReopened) {
    OpenAndSettle();
    link.Reset();
    ASSERT_TRUE(ServeUntil([&] { return emulator.Resets() == 2; }));
    link.SetFileName(File("G0X1\n"));
    EXPECT_FALSE(link.StartStream(1));
    link.Close();
    OpenAndSettle();
    EXPECT_TRUE(link.StartStream(1));
    ASSERT_TRUE(ServeUntil([&] { return !link.Streaming(); }));
    EXPECT_EQ(display.finished.back().end, TStreamEnd::Completed);
}

TEST_F(SerialLink, APulledCableEndsTheStreamCleanly) {
    OpenAndSettle();
    emulator.SetStalled(true);
    link.SetFileName(File("G0X1\nG0X2\n"));
    ASSERT_TRUE(link.StartStream(1));
    ASSERT_TRUE(ServeUntil([&] { return emulator.Received().find("G0X1\n") != std::string::npos; }));
    emulator.Disconnect();
    ASSERT_TRUE(ServeUntil([&] { return !link.Connected(); }));
    EXPECT_FALSE(transport.IsOpen());
    EXPECT_EQ(display.lost, std::vector<TLinkError>{TLinkError::Lost});
    ASSERT_EQ(display.finished.size(), 1u);
    EXPECT_EQ(display.finished[0].end, TStreamEnd::Lost);
    EXPECT_FALSE(link.StartStream(1));
}

struct OpenCase {
    std::string name, path;
    TLinkError error;
};

class SerialOpen : public ::testing::TestWithParam<OpenCase> {};

TEST_P(SerialOpen, ReportsWhyAPortCannotBeOpened) {
    TSerialTransport transport;
    EXPECT_EQ(transport.Open({GetParam().path, 115200}), GetParam().error);
    EXPECT_FALSE(transport.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(Table, SerialOpen,
                         ::testing::Values(OpenCase{"Missing", "/dev/vornik-no-such-port",
                                                    TLinkError::NotFound},
                                           OpenCase{"NotATerminal", "/dev/null", TLinkError::NotSerial}),
                         [](const ::testing::TestParamInfo<OpenCase>& p) { return p.param.name; });

}  // namespace
}  // namespace vornik

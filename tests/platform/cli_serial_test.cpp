// vornik-cli's "stream" and "grbl" against the emulated controller.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "cli/cli.h"
#include "grbl_emulator.h"
#include "simulation/machine_profile.h"
#include "test_support.h"

namespace vornik {
namespace {

using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;

struct CliRun {
    int status = 0;
    std::string out, err;
};

CliRun RunCommand(std::vector<std::string> args) {
    args.insert(args.begin(), "vornik-cli");
    std::ostringstream out, err;
    CliRun run;
    run.status = cli::RunCli(args, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

class CliSerial : public ::testing::Test {
protected:
    std::string File(const std::string& text) {
        const auto path = dir / "job.nc";
        test::WriteText(path, text);
        return path.string();
    }
    test::TempDir dir;
    test::GrblEmulator emulator;
};

TEST_F(CliSerial, StreamPrintsErrorsProgressAndASummary) {
    emulator.SetErrorFor("G99", 20);
    const CliRun run =
        RunCommand({"stream", File("G0X1\nG99\nG1Y2F100\n"), "--port", emulator.PortPath(), "--repeat", "2"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_THAT(run.out, HasSubstr("line 2 (pass 1): error:20 (unsupported or invalid G-code command)\n"));
    EXPECT_THAT(run.out, HasSubstr("line 2 (pass 2): error:20 (unsupported or invalid G-code command)\n"));
    EXPECT_THAT(run.out, HasSubstr("\n6 / 3\nSent 6 lines, 2 error replies, "));
    EXPECT_THAT(run.out, HasSubstr(" lines/s\n"));
}

TEST_F(CliSerial, StreamCutByAPulledCableExitsOne) {
    emulator.DisconnectAfterLines(4);  // "$10=2", "$G" and two lines of the file
    const CliRun run =
        RunCommand({"stream", File("G0X1\nG0X2\nG0X3\nG0X4\n"), "--port", emulator.PortPath()});
    EXPECT_EQ(run.status, 1);
    // The streamer sends ahead of the replies, so a line or two more may have
    // left before the loss was seen: at least the two the controller read.
    EXPECT_THAT(run.err, ContainsRegex("^vornik-cli stream: the stream was cut after [234] lines: port "));
    EXPECT_THAT(run.err, HasSubstr("was lost"));
    // Where to go on from: the controller answered at most the two it read.
    EXPECT_THAT(run.err, ContainsRegex("; (no line was acknowledged|the last acknowledged line is [12])\n$"));
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
}

TEST_F(CliSerial, StreamRefusesALineLongerThanTheInputBufferBeforeSendingAnything) {
    const CliRun run = RunCommand(
        {"stream", File("G0X1\n" + std::string(127, 'X') + "\nG0X2\n"), "--port", emulator.PortPath()});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err,
                ContainsRegex("^vornik-cli stream: line 2 of .*job.nc is longer than the controller's "
                              "input buffer \\(127 bytes\\): nothing was sent\n$"));
    EXPECT_EQ(emulator.Lines(), (std::vector<std::string>{"$10=2", "$G"}));
}

TEST_F(CliSerial, StreamInSendResponseModeTakesALineTheBufferCannotHold) {
    const std::string longLine = "G0X2" + std::string(200, ' ');
    const CliRun run = RunCommand({"stream", File("G0X1\n" + longLine + "\n"), "--port", emulator.PortPath(),
                                   "--mode", "send-response"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("Sent 2 lines, 0 error replies"));
}

TEST_F(CliSerial, GrblPrintsTheRepliesInOrder) {
    const CliRun run = RunCommand({"grbl", "--port", emulator.PortPath(), "--send", "$#", "G0X5", "?"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("[G54:0.000,0.000,0.000]\n"));
    EXPECT_THAT(run.out, HasSubstr("ok\nok\n<Idle|WPos:5.000,0.000,0.000|FS:0,0>\n"));
    EXPECT_THAT(run.out, Not(HasSubstr("Grbl 1.1h")));
}

TEST_F(CliSerial, GrblSavesTheMachineItReads) {
    // The data folder comes from the environment, as for every subcommand.
    const char* before = std::getenv("VORNIK_DATA");
    const std::string saved = before ? before : "";
    setenv("VORNIK_DATA", (dir / "data").c_str(), 1);
    const CliRun run = RunCommand({"grbl", "--port", emulator.PortPath(), "--save-machine", "bench"});
    if (before)
        setenv("VORNIK_DATA", saved.c_str(), 1);
    else
        unsetenv("VORNIK_DATA");
    EXPECT_EQ(run.status, 0) << run.err;
    const auto file = dir / "data" / "machines" / "bench.ini";
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "Saved " + file.string());
    // The emulator lists only $0, $1, $10 and $110=500 (GRBL's default) and
    // answers "$I" with a bare "ok": GRBL 1.1's defaults throughout.
    const TMachineProfile expected;
    EXPECT_EQ(LoadMachineProfile(file), expected);
    EXPECT_THAT(run.out, HasSubstr("16 planner blocks, X 500 mm/min 10 mm/s^2"));
}

TEST_F(CliSerial, StreamFromLineHundredSendsTheRestoredStateFirst) {
    std::string job = "G21 G90\nG55\nM4 S0\nG0 X1 Y1\n";
    for (int i = 5; i <= 150; ++i)
        job += "G1 X" + std::to_string(i) + " S" + std::to_string(i * 2) + " F900\n";
    const CliRun run = RunCommand({"stream", File(job), "--port", emulator.PortPath(), "--from-line", "100"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("Sent 51 lines, 0 error replies"));
    const std::vector<std::string> lines = emulator.Lines();
    ASSERT_EQ(lines.size(), 2u + 8u + 51u);  // the opening, the restored state, the rest
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.begin() + 9),
              (std::vector<std::string>{"G21", "G55", "G90", "M5", "G0X99Y1", "G1X99Y1", "F900"}));
    EXPECT_EQ(lines[9], "M4S198");
    EXPECT_EQ(lines[10], "G1 X100 S200 F900");
    EXPECT_EQ(lines.back(), "G1 X150 S300 F900");
}

TEST_F(CliSerial, SettingsAreListedWithNamesBackedUpAndRestored) {
    const CliRun list = RunCommand({"grbl", "--port", emulator.PortPath(), "--settings"});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 34);
    EXPECT_THAT(list.out, HasSubstr("\n$32=0 (Laser-mode enable, boolean): "));
    EXPECT_THAT(list.out, HasSubstr("\n$130=200.000 (X-axis maximum travel, millimeters): "));

    const std::string backup = (dir / "laser.txt").string();
    const CliRun saved = RunCommand({"grbl", "--port", emulator.PortPath(), "--backup", backup});
    EXPECT_EQ(saved.status, 0) << saved.err;
    EXPECT_EQ(saved.out, "Saved 34 settings in " + backup + "\n");
    std::string text = test::ReadText(backup);
    EXPECT_THAT(text, HasSubstr("\n$32=0\n$100=250.000\n"));

    // Another machine's values go back in, each alone and answered.
    for (auto [from, to] : {std::pair{"$32=0", "$32=1"}, std::pair{"$130=200.000", "$130=410.000"}})
        text.replace(text.find(from), std::string(from).size(), to);
    test::WriteText(backup, text);
    const CliRun restored = RunCommand({"grbl", "--port", emulator.PortPath(), "--restore", backup});
    EXPECT_EQ(restored.status, 0) << restored.err;
    EXPECT_EQ(restored.out, "Restored 34 settings\n");
    EXPECT_TRUE(emulator.NotAlone().empty());
    const CliRun again = RunCommand({"grbl", "--port", emulator.PortPath(), "--settings"});
    EXPECT_THAT(again.out, HasSubstr("\n$32=1 (Laser-mode enable"));
    EXPECT_THAT(again.out, HasSubstr("\n$130=410.000 (X-axis"));
}

TEST_F(CliSerial, RestoringStopsAtTheFirstSettingTheControllerRefuses) {
    const std::string backup = (dir / "other.txt").string();
    test::WriteText(backup, "$32=1\n$99=5\n$130=410\n");
    const CliRun run = RunCommand({"grbl", "--port", emulator.PortPath(), "--restore", backup});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(
        run.err,
        "vornik-cli grbl: the controller refused $99=5: error:3 (unknown $ command); the settings before "
        "it were written\n");
    const std::vector<std::string> lines = emulator.Lines();
    EXPECT_EQ(lines.back(), "$99=5") << "nothing after the refused one";
}

TEST(CliSerialPort, APortThatDoesNotExistExitsOneWithOneLine) {
    const CliRun run = RunCommand({"grbl", "--port", "/dev/vornik-no-such-port", "--send", "?"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "vornik-cli grbl: cannot open port /dev/vornik-no-such-port: no such device\n");
}

}  // namespace
}  // namespace vornik

#pragma once
// TGRBLCnc: the link to a GRBL motion controller. It sends the texts of the
// control panel's actions, polls the status four times a second, decodes the
// replies, keeps the six user macros, and streams a G-code file with
// send-and-wait: exactly one line is unanswered at any time, and the next
// line goes out the moment the answer to the previous one arrives.
//
// The link is driven by events, never by a loop of its own: OnReceived with
// the characters from the port, Tick on every expiry of the status timer, and
// the calls of the panel's buttons. What it shows goes to an IGrblDisplay.
#include <array>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "machine/grbl_transport.h"

namespace vornik {

// The macro and work-coordinate state of the panel.
class TGRBLCont {
public:
    static constexpr int kMacroCount = 6;
    static constexpr int kWorkCoordCount = 6;  // G54 .. G59

    const std::string& Macro(int k) const { return macros_.at(static_cast<std::size_t>(k)); }
    // An edit of macro field k; marks the macros as changed.
    void SetMacro(int k, std::string text);
    bool MacrosChanged() const { return macrosChanged_; }

    // The work-coordinate button marked last, or -1 while none has been
    // clicked (the selected system is then still the first, G54).
    int MarkedWorkCoord() const { return markedWorkCoord_; }
    void MarkWorkCoord(int index) { markedWorkCoord_ = index; }

    // Reads Macro0..Macro5 of [GRBLMacros]; a missing key gives an empty
    // macro. Clears the changed flag.
    void LoadMacros(const std::filesystem::path& configFile);
    // Writes all six macros into [GRBLMacros], keeping the file's other
    // sections. Throws std::runtime_error naming the file when it cannot be
    // written.
    void SaveMacros(const std::filesystem::path& configFile);

private:
    std::array<std::string, kMacroCount> macros_;
    bool macrosChanged_ = false;
    int markedWorkCoord_ = -1;
};

// The commands of a macro text: each ";"-terminated piece without its ";".
// Text after the last ";" is not a command.
std::vector<std::string> SplitMacro(std::string_view macro);

enum class TReplyKind { Ok, Error, Status, Other };

// Classifies one received line by its beginning.
TReplyKind ClassifyReply(std::string_view line);

// What an "error:N" or "ALARM:N" reply of GRBL 1.1 means, in words; empty
// for any other line and for codes GRBL 1.1 does not have (GRBL 0.9 sends its
// words itself).
std::string GrblReplyMeaning(std::string_view line);
// The line, followed by its meaning in brackets when it has one:
// "error:22" -> "error:22 (feed rate not set)".
std::string WithMeaning(std::string_view line);

// Splits a status report at every ",", ":", "<", ">" and "|", dropping empty
// pieces. "|" separates the fields of GRBL 1.1 reports; the others are the
// separators of older firmware, so both read alike:
// "<Idle|WPos:1.000,2.000,3.000|FS:0,0>" -> Idle WPos 1.000 2.000 3.000 FS 0 0.
std::vector<std::string> SplitStatusFields(std::string_view line);

// What the status labels show, read from the fields of a status report.
struct TGrblStatus {
    std::string state;    // "Idle", "Run", "Hold", "Alarm", ...
    std::string x, y, z;  // as received, in the report's units
};

// The state and the three numbers after the first position label ("MPos" or
// "WPos"; without one, fields 2, 3 and 4). False for a report of four fields
// or fewer, or one without three numbers after its label: the labels then
// keep what they showed.
bool ReadStatus(const std::vector<std::string>& fields, TGrblStatus& status);

// GRBL 1.1's real-time overrides. Each is one byte, acted on the moment it
// arrives, outside the input buffer: feed and laser power in steps of 10 %
// or 1 % within 10 .. 200 %, rapids at 100, 50 or 25 %.
enum class TOverride {
    FeedReset,
    FeedPlus10,
    FeedMinus10,
    FeedPlus1,
    FeedMinus1,
    RapidFull,
    RapidHalf,
    RapidQuarter,
    PowerReset,
    PowerPlus10,
    PowerMinus10,
    PowerPlus1,
    PowerMinus1,
};

// The byte the controller takes for the override (0x90 .. 0x9D).
char OverrideByte(TOverride o);

// The overrides in force, in percent of the programmed values.
struct TGrblOverrides {
    int feed = 100;
    int rapid = 100;
    int power = 100;
    bool operator==(const TGrblOverrides&) const = default;
};

// The "Ov:feed,rapid,spindle" field of a GRBL 1.1 status report, split into
// fields. False, with `ov` untouched, when the report has none (the
// controller sends it only now and then, and right after a change) or its
// values are not three whole numbers.
bool ReadOverrides(const std::vector<std::string>& fields, TGrblOverrides& ov);

// The firmware version from the welcome banner, "Grbl 1.1h [...]" -> 1, 1;
// false for a line that is no banner.
bool ReadBannerVersion(std::string_view line, int& major, int& minor);

// How a file is streamed.
enum class TStreamMode {
    Buffered,      // as many lines as fit in the controller's input buffer
    SendResponse,  // one line at a time, each after the answer to the one before
};

// The line in capitals without blanks, comments and line ends, as the
// controller's parser reads it.
std::string Condensed(std::string_view line);

// One word of a G-code line: its letter (a capital) and its number.
struct TGcodeWord {
    char Letter;
    double Value;
};
// The words of a line, comments and blanks left out; none for a line that
// is no G-code (a "$" command, "%").
std::vector<TGcodeWord> GcodeWords(std::string_view line);

// Whether the line makes the controller write its EEPROM: "$n=" settings,
// "$I=", "$N" startup lines, "$RST=", G10 L2/L20, G28.1 and G30.1. Such a
// line must be the only one the controller holds, and nothing may follow it
// until it is answered: while the EEPROM is written the controller does not
// read its serial input, and bytes that arrive then are lost.
bool WritesEeprom(std::string_view line);

enum class TJogAxis { XMinus, XPlus, YMinus, YPlus, ZMinus, ZPlus };
enum class TZeroAxis { X, Y, Z, All };

// How a streaming run ended.
enum class TStreamEnd {
    Completed,        // every line of every repetition was sent and answered
    Aborted,          // the user aborted
    Stopped,          // reset, or the port was closed
    Lost,             // the port failed (cable pulled)
    ControllerReset,  // the controller restarted by itself while streaming
    FileError,        // the file could not be read
    LineTooLong,      // a line does not fit in the controller's input buffer
};

struct TStreamResult {
    TStreamEnd end = TStreamEnd::Completed;
    int sent = 0;    // lines sent in the run, all repetitions
    int errors = 0;  // "error" answers to streamed lines
    int line = 0;    // LineTooLong: the line of the file (1 = first)
    // The last line of the file the controller answered ("ok" or "error"),
    // and its repetition; 0 while none. After a stop or a fault the job can
    // go on from the line after it.
    int acknowledged = 0;
    int acknowledgedPass = 0;
};

// The streaming mode the panel keeps in [GRBLPanel] of the configuration
// file: buffered unless the file says otherwise.
TStreamMode LoadStreamMode(const std::filesystem::path& configFile);
// Throws std::runtime_error naming the file when it cannot be written.
void SaveStreamMode(const std::filesystem::path& configFile, TStreamMode mode);

// What the link shows. Every function does nothing by default.
class IGrblDisplay {
public:
    virtual ~IGrblDisplay() = default;
    // A line was appended to the output list.
    virtual void OutputAdded(const std::string& /*line*/) {}
    // The first `count` lines of the output list were deleted.
    virtual void OutputTrimmed(int /*count*/) {}
    virtual void ConnectionChanged(bool /*connected*/) {}
    // The port failed while open; the link is disconnected already.
    virtual void LinkLost(TLinkError /*error*/) {}
    // The state and X, Y, Z labels (each tick, when the last report is full).
    virtual void StatusShown(const TGrblStatus& /*status*/) {}
    // The overrides changed, as reported (or back to 100 % after a restart).
    virtual void OverridesChanged(const TGrblOverrides& /*ov*/) {}
    // The reported position, while the position display is on (units of the
    // report; the simulation's tool marker follows it).
    virtual void ToolPositionChanged(double /*x*/, double /*y*/, double /*z*/) {}
    // The line counter: sent count, " / ", total lines of one pass.
    virtual void LineCounterChanged(const std::string& /*text*/) {}
    // Every received line. The "ok" a controller gives to the empty line
    // between CR and LF is protocol noise and is not reported.
    virtual void ReplyReceived(const std::string& /*line*/, TReplyKind /*kind*/) {}
    // An "error" answer to a streamed line: its line number in the file (1 =
    // first) and the repetition (1 = first).
    virtual void StreamErrorReply(int /*line*/, int /*pass*/, const std::string& /*reply*/) {}
    // The controller answered streamed line `line` of repetition `pass`, the
    // newest it has answered.
    virtual void LineAcknowledged(int /*line*/, int /*pass*/) {}
    virtual void StreamFinished(const TStreamResult& /*result*/) {}
    // The controller listed a setting or took a written one: all it has
    // listed, by number.
    virtual void SettingsChanged(const std::map<int, std::string>& /*settings*/) {}
    // The answer to a setting written by WriteSettings: ok, or the error
    // reply (which ends the writing).
    virtual void SettingAnswered(int /*number*/, const std::string& /*value*/, bool /*ok*/,
                                 const std::string& /*reply*/) {}
};

class TGRBLCnc final : public ITransportEvents {
public:
    static constexpr int kPollIntervalMs = 250;
    static constexpr int kMaxOutputLines = 400;   // more than this ...
    static constexpr int kOutputTrimLines = 200;  // ... deletes this many of the oldest
    // The usable input buffer of GRBL 1.1 on an AVR: 128 bytes, of which
    // the ring buffer holds one less.
    static constexpr int kDefaultInputBuffer = 127;
    // Ticks to wait for the welcome banner after the opening Ctrl-X before
    // the rest of the opening text is sent anyway (2 s).
    static constexpr int kBannerWaitTicks = 8;

    // configFile: the configuration file holding [GRBLMacros]; empty for no
    // stored macros. The macros are loaded here. display may be null.
    TGRBLCnc(IGrblTransport& transport, ITicker& ticker, std::filesystem::path configFile,
             IGrblDisplay* display = nullptr);
    // Closes the port and writes the macros back when they changed (a write
    // failure is ignored: the link goes away with its panel).
    ~TGRBLCnc() override;
    TGRBLCnc(const TGRBLCnc&) = delete;
    TGRBLCnc& operator=(const TGRBLCnc&) = delete;

    TGRBLCont& Controls() { return controls_; }
    const TGRBLCont& Controls() const { return controls_; }

    // Opens the port and starts the opening exchange (soft reset, then
    // "$10=2" and "$G" once the controller has restarted) and the status
    // poll. On failure nothing changes and the error is returned.
    TLinkError Open(const TSerialSettings& settings);
    // Sets the stopped flag, stops the poll and any stream, closes the port.
    void Close();
    bool Connected() const { return connected_; }
    bool Stopped() const { return stopped_; }
    // Connected, the opening exchange is over and every line sent has been
    // answered.
    bool Idle() const;

    // The panel's commands. Each sends nothing while disconnected; those that
    // return bool return whether they sent.
    void Homing();
    void KillAlarm();
    void ViewParameters();
    void ViewParserState();
    bool ToggleCheckMode();  // false: not connected, the check box is cleared again
    // The command field's text followed by CRLF.
    bool SendCommandLine(std::string_view text);
    // step: the step list's text, a positive number ("0.5", "2.5"); any other
    // text sends nothing. GRBL 1.1 gets a "$J=" jog in millimetres at the jog
    // feed, kept within the soft limits when the controller has them; older
    // firmware a G91 G0 move in the units in force and G90 after it.
    bool Jog(TJogAxis axis, std::string_view step);
    // Continuous jog while a button or key is held (GRBL 1.1 only; false and
    // nothing sent otherwise): one "$J=" jog to the soft limit, or a long
    // way without soft limits, that JogStop cancels.
    bool JogStart(TJogAxis axis);
    // The jog-cancel byte 0x85: the controller stops the jog at once and
    // drops what is left of it. Nothing for older firmware.
    void JogStop();
    // The feed of "$J=" jogs in mm/min; values that are no positive number
    // are ignored.
    void SetJogFeed(double mmPerMin);
    double JogFeed() const { return jogFeed_; }
    // Every "$n=value" line the controller has listed, by n, as listed.
    const std::map<int, std::string>& ControllerSettings() const { return settings_; }
    // Writes settings one after the other, each sent alone once everything
    // before it is answered (the controller writes its EEPROM and hears
    // nothing meanwhile), and stops at the first error reply. False, nothing
    // sent, while disconnected, streaming or still writing, or for an empty
    // list.
    bool WriteSettings(std::vector<std::pair<int, std::string>> settings);
    bool WritingSettings() const { return !settingQueue_.empty() || settingOwed_; }
    // The travel of X, Y, Z in mm when the controller has soft limits on
    // ("$20=1") and has listed "$130".."$132"; machine positions then lie
    // in [-travel, 0].
    std::optional<std::array<double, 3>> SoftLimitTravel() const;
    // The machine position of the last report, in mm: MPos, or WPos plus the
    // last WCO; none until known.
    std::optional<std::array<double, 3>> MachinePosition() const { return machinePos_; }
    void ZeroAxis(TZeroAxis axis);
    bool SelectWorkCoords(int index);  // 0..5 for G54..G59
    int WorkCoordIndex() const { return workCoordIndex_; }
    // true: report machine positions ("$10=1"), false: work positions ("$10=2").
    void SetMachinePositionReport(bool machine);
    // A status report now ("?"), outside the poll.
    void RequestStatus();
    void Pause();   // feed hold "!"
    void Resume();  // cycle start "~"
    // Soft reset: Ctrl-X alone; sets the stopped flag, which ends a stream and
    // refuses new ones until the port is opened again.
    void Reset();
    bool RunMacro(int k);
    // Sends the override byte; false (nothing sent) while disconnected or
    // when the controller is no GRBL 1.1, whose parser would take the byte
    // as part of a line.
    bool Override(TOverride o);
    // The overrides of the last report that had them.
    const TGrblOverrides& Overrides() const { return overrides_; }
    // Whether the welcome banner named GRBL 1.1 or later: real-time
    // overrides and $J= jogging. False until a banner arrives.
    bool Grbl11() const { return grbl11_; }

    void SetVerbose(bool on) { verbose_ = on; }
    void SetShowPosition(bool on) { showPosition_ = on; }

    // The file to stream.
    void SetFileName(std::filesystem::path file) { fileName_ = std::move(file); }
    const std::filesystem::path& FileName() const { return fileName_; }
    // Counts the lines of the file (a last line without a line end counts; an
    // unreadable file counts as far as it could be read) and makes the total
    // suffix " / " and that number.
    int CountLines();
    void SetStreamMode(TStreamMode mode) { streamMode_ = mode; }
    // The line of the file the next stream's first pass starts at (1 = the
    // whole file). From a later line the stream first sends the state the
    // lines before it left (ResumePreamble: units, coordinates, laser mode
    // and power, feed, the laser off on the way to the last point); further
    // passes run whole.
    void SetStartLine(int line) { startLine_ = std::max(line, 1); }
    int StartLine() const { return startLine_; }
    TStreamMode StreamMode() const { return streamMode_; }
    // The bytes the controller's input buffer holds. Set by the caller, or
    // learnt from the controller: the free bytes of a "Bf:" status field
    // while nothing is unanswered, or the serial buffer of "[OPT:...]" in the
    // build information. Values below 16 are ignored.
    void SetInputBufferBytes(int bytes);
    int InputBufferBytes() const { return inputBuffer_; }
    // The bytes of lines sent and not answered yet, line ends included.
    int UnansweredBytes() const { return unansweredBytes_; }

    // Starts streaming the file `repeat` times (clamped to 1..99). False, and
    // nothing sent, when not connected, stopped, already streaming, or the
    // file cannot be opened. In buffered mode a file with a line longer than
    // the input buffer is refused before anything is sent: the stream ends
    // at once with LineTooLong and that line's number.
    bool StartStream(int repeat);
    // Stops sending after the line in progress; sends nothing.
    void Abort();
    bool Streaming() const { return streaming_; }
    int SentCount() const { return sentCount_; }
    // The last line of the file the controller answered in the current or
    // the last run, and its repetition; 0 before any.
    int LastAcknowledgedLine() const { return acknowledged_; }
    int LastAcknowledgedPass() const { return acknowledgedPass_; }
    std::string LineCounterText() const;

    // The output list, oldest line first.
    const std::deque<std::string>& Output() const { return output_; }
    const std::vector<std::string>& StatusFields() const { return statusFields_; }

    // The status timer expired: poll with "?" and show the last report.
    void Tick();

    void OnReceived(std::string_view chunk) override;
    void OnLost(TLinkError error) override;

private:
    // One answer the controller owes: GRBL answers every line it gets, and it
    // ends a line at CR and again at LF, so "text\r\n" is owed two answers.
    struct TOwedAnswer {
        int line = 0;  // the streamed line it answers, 0 for other text
        int pass = 0;
        bool emptyLine = false;  // the empty line between CR and LF
        int bytes = 0;           // its bytes in the input buffer, line end included
    };

    // Writes text and records one owed answer per line end in it.
    void SendLines(std::string_view text, int streamLine = 0);
    void FinishOpening();
    void SendRealTime(char c);
    void ForgetOwed();
    // The first line of the file longer than the input buffer, or 0.
    int FirstLineTooLong() const;
    // A "Bf:" status field or an "[OPT:...]" line, while nothing is owed.
    void LearnInputBuffer(std::string_view line);
    void HandleLine(const std::string& line);
    void AddOutput(const std::string& line);
    // Ends the connection; a running stream ends with streamEnd.
    void Disconnect(TStreamEnd streamEnd);
    void StartPass();
    // Sends the next lines as far as the mode allows, or ends the run.
    void PumpStream();
    void FinishStream(TStreamEnd end, int line = 0);

    IGrblTransport& transport_;
    ITicker& ticker_;
    std::filesystem::path configFile_;
    IGrblDisplay* display_;
    TGRBLCont controls_;

    std::ifstream streamFile_;
    std::string received_;  // characters of a line not yet complete
    std::vector<std::string> statusFields_;
    std::filesystem::path fileName_;
    std::string totalSuffix_;
    std::deque<TOwedAnswer> owed_;
    std::deque<std::string> output_;

    int sentCount_ = 0;
    int streamErrors_ = 0;
    int acknowledged_ = 0;
    int acknowledgedPass_ = 0;
    int repeat_ = 1;
    int pass_ = 0;
    int fileLine_ = 0;
    int inputBuffer_ = kDefaultInputBuffer;
    int unansweredBytes_ = 0;
    TStreamMode streamMode_ = TStreamMode::Buffered;
    std::string nextLine_;  // read from the file, waiting for room
    bool nextIsPreamble_ = false;
    int startLine_ = 1;
    std::deque<std::string> preamble_;
    bool haveNextLine_ = false;
    bool waitForAnswers_ = false;  // a line that must be alone is unanswered
    int workCoordIndex_ = 0;
    TGrblOverrides overrides_;
    bool grbl11_ = false;
    double jogFeed_ = 1000;
    std::map<int, std::string> settings_;
    std::deque<std::pair<int, std::string>> settingQueue_;
    bool settingOwed_ = false;  // the first answer owed is the setting's
    void PumpSettings();
    std::optional<std::array<double, 3>> machinePos_;
    std::optional<std::array<double, 3>> workOffset_;
    void LearnPosition(const std::vector<std::string>& fields);
    // "$J=" with one axis word in mm (G21), relative or in machine
    // coordinates (G53).
    void SendJog(TJogAxis axis, double value, bool machineCoords);
    int bannerWait_ = 0;  // ticks left to wait for the banner, 0 = not waiting
    bool awaitingBanner_ = false;
    bool streaming_ = false;
    bool stopped_ = true;
    bool showPosition_ = false;
    bool verbose_ = false;
    bool connected_ = false;
    bool aborted_ = false;
};

}  // namespace vornik

/*
 * Drives a GRBL controller through a serial transport. SendLines adds one owed entry to owed_ for
 * each line end it writes, and every ok or error answer in HandleLine removes the oldest entry.
 * The byte count of unanswered lines therefore tracks how much of the controller's input buffer is
 * in use. Replies also fill shared state that other calls read: settings_, the machine position,
 * the overrides and grbl11_. After Open, the opening text waits for the welcome banner or the tick
 * countdown. PumpStream and PumpSettings run again after every answer, and Tick polls for status.
 */
#include "machine/grbl_cnc.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>

#include "config/ini_file.h"
#include "config/number_format.h"
#include "machine/grbl_resume.h"

namespace vornik {

namespace {

// INI section names: macros live under the first, the stream mode under the second.
constexpr char kSection[] = "GRBLMacros";
constexpr char kPanelSection[] = "GRBLPanel";
// Ctrl-X, the soft-reset byte that Open and Reset write.
constexpr char kCtrlX = '\x18';
// A controller that sends text without line ends must not make the receive
// text grow without bound: longer partial lines are taken as a line.
constexpr std::size_t kMaxReplyLength = 4096;

// Keys Macro0, Macro1 and so on within the macro section.
std::string MacroKey(int k) {
    return "Macro" + std::to_string(k);
}

// substr clamps to the text, so a text shorter than the prefix simply compares unequal.
bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The restart message of GRBL, "Grbl 1.1h ['$' for help]".
bool IsWelcomeBanner(std::string_view line) {
    return StartsWith(line, "Grbl ");
}

// Index 0 selects G54, 1 selects G55, and so on.
std::string WorkCoordsCommand(int index) {
    return "G" + std::to_string(54 + index) + "\r\n";
}

// Bounds that SetInputBufferBytes accepts; any size outside them is ignored.
constexpr int kMinInputBuffer = 16;
constexpr int kMaxInputBuffer = 1 << 20;

}  // namespace

// Removes parenthesised comments, everything from ';' on, and blanks, tabs and CRs, then
// upper-cases the rest. "g0 x1.5 (fast) ; go" becomes "G0X1.5".
std::string Condensed(std::string_view line) {
    std::string out;
    bool inComment = false;
    for (const char c : line) {
        if (inComment) {
            // Inside a comment only ')' matters, so a ';' within parentheses does not end the
            // line, and an unclosed '(' hides the rest of it.
            inComment = c != ')';
        } else if (c == '(') {
            inComment = true;
        } else if (c == ';') {
            break;
        } else if (c != ' ' && c != '\t' && c != '\r') {
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    return out;
}

// A word is one character followed by digits, '.', '-' or '+'. A word is dropped when its first
// character is not a letter or its value does not parse. "G10L20P0X0" gives G10, L20, P0 and X0.
std::vector<TGcodeWord> GcodeWords(std::string_view line) {
    const std::string text = Condensed(line);
    std::vector<TGcodeWord> words;
    // System lines starting with '$' and '%' lines carry no G-code words.
    if (text.empty() || text[0] == '$' || text[0] == '%') return words;
    std::size_t i = 0;
    while (i < text.size()) {
        const char letter = text[i];
        std::size_t end = i + 1;
        while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) ||
                                     text[end] == '.' || text[end] == '-' || text[end] == '+'))
            ++end;
        const auto value = ParseDouble(std::string_view(text).substr(i + 1, end - i - 1));
        if (std::isalpha(static_cast<unsigned char>(letter)) && value) words.push_back({letter, *value});
        i = end;
    }
    return words;
}

// Tells which lines make GRBL write its EEPROM. PumpStream sends such a line only when no other
// line is unanswered, and sends nothing after it until it is answered.
bool WritesEeprom(std::string_view line) {
    const std::string text = Condensed(line);
    if (text.empty()) return false;
    if (text[0] == '$') {
        // A lone '$' is false. "$$", "$H" and "$G" also come out false, while "$10=2" and
        // "$N0=..." are true.
        if (text.size() < 2) return false;
        const char c = text[1];
        return std::isdigit(static_cast<unsigned char>(c)) || c == 'N' || StartsWith(text, "$I=") ||
               StartsWith(text, "$RST=");
    }
    // G10 L2 / L20 and G28.1 / G30.1 may stand anywhere in the line, next to
    // other words.
    bool g10 = false, lTable = false;
    for (const TGcodeWord& w : GcodeWords(line)) {
        if (w.Letter == 'G') {
            if (w.Value == 10) g10 = true;
            if (std::abs(w.Value - 28.1) < 1e-9 || std::abs(w.Value - 30.1) < 1e-9) return true;
        }
        // G10 counts only together with an L2 or L20 word anywhere in the line: "G10L20P0X0" is
        // true and "G10L1P1" is false.
        if (w.Letter == 'L' && (w.Value == 2 || w.Value == 20)) lTable = true;
    }
    return g10 && lTable;
}

TStreamMode LoadStreamMode(const std::filesystem::path& configFile) {
    // A missing or unreadable file falls back to an empty IniFile, so any stored value other than
    // exactly SendResponse, or none at all, means Buffered.
    const IniFile ini = IniFile::Load(configFile).value_or(IniFile());
    return ini.ReadString(kPanelSection, "StreamMode") == "SendResponse" ? TStreamMode::SendResponse
                                                                         : TStreamMode::Buffered;
}

void SaveStreamMode(const std::filesystem::path& configFile, TStreamMode mode) {
    // The file is loaded first, so the rest of its content is written back along with the one key.
    IniFile ini = IniFile::Load(configFile).value_or(IniFile());
    ini.WriteString(kPanelSection, "StreamMode",
                    mode == TStreamMode::SendResponse ? "SendResponse" : "Buffered");
    ini.Save(configFile);
}

void TGRBLCont::SetMacro(int k, std::string text) {
    // at() throws std::out_of_range for an index outside the macros, before the text or the
    // changed flag is touched.
    macros_.at(static_cast<std::size_t>(k)) = std::move(text);
    macrosChanged_ = true;
}

void TGRBLCont::LoadMacros(const std::filesystem::path& configFile) {
    const IniFile ini = IniFile::Load(configFile).value_or(IniFile());
    for (int k = 0; k < kMacroCount; ++k)
        macros_[static_cast<std::size_t>(k)] = ini.ReadString(kSection, MacroKey(k));
    // Loading clears the changed flag, so the destructor saves only edits made after loading.
    macrosChanged_ = false;
}

void TGRBLCont::SaveMacros(const std::filesystem::path& configFile) {
    IniFile ini = IniFile::Load(configFile).value_or(IniFile());
    for (int k = 0; k < kMacroCount; ++k) ini.WriteString(kSection, MacroKey(k), Macro(k));
    ini.Save(configFile);
    // The flag is cleared only after Save returns; if Save throws, the macros still count as
    // changed.
    macrosChanged_ = false;
}

// Only text that a ';' follows becomes a command. "G0X0;G0Y0" gives just G0X0, "G0X0;G0Y0;" gives
// both, and ";;" yields an empty command.
std::vector<std::string> SplitMacro(std::string_view macro) {
    std::vector<std::string> commands;
    std::size_t start = 0;
    for (std::size_t end; (end = macro.find(';', start)) != std::string_view::npos; start = end + 1)
        commands.emplace_back(macro.substr(start, end - start));
    return commands;
}

// Matched by prefix: "error:22" is Error, "<Idle|...>" is Status, and "ALARM:1" or a banner is
// Other.
TReplyKind ClassifyReply(std::string_view line) {
    if (StartsWith(line, "ok")) return TReplyKind::Ok;
    if (StartsWith(line, "error")) return TReplyKind::Error;
    if (StartsWith(line, "<")) return TReplyKind::Status;
    return TReplyKind::Other;
}

std::string GrblReplyMeaning(std::string_view line) {
    // The codes of GRBL 1.1's interface documentation.
    static constexpr const char* kErrors[] = {
        nullptr,
        "a word does not begin with a letter",
        "a word's value is missing or not a number",
        "unknown $ command",
        "a value that must be positive is negative",
        "homing is not enabled in the settings",
        "the step pulse must be at least 3 microseconds",
        "EEPROM read failed: the settings were restored to their defaults",
        "$ commands need the controller to be idle",
        "G-code is locked out during an alarm or a jog",
        "soft limits need homing to be enabled",
        "the line is too long and was not run",
        "the setting would make the step rate too high",
        "the safety door is open",
        "the build info or startup line is too long for the EEPROM",
        "the jog target is beyond the machine's travel: jog ignored",
        "invalid jog command",
        "laser mode needs PWM output",
        nullptr,
        nullptr,
        "unsupported or invalid G-code command",
        "two commands of the same modal group in one line",
        "feed rate not set",
        "the command needs a whole number",
        "two commands in one line need the axis words",
        "a word is repeated in the line",
        "the command needs axis words and the line has none",
        "invalid line number",
        "the command misses a value word it needs",
        "G59.x work coordinates are not supported",
        "G53 works only with G0 and G1",
        "axis words that no command in the line uses",
        "an arc needs at least one axis word in its plane",
        "the motion target is invalid",
        "invalid arc radius",
        "an arc needs at least one offset word in its plane",
        "value words that nothing in the line uses",
        "the tool length offset is not on the tool length axis",
        "the tool number is beyond the supported maximum",
    };
    static constexpr const char* kAlarms[] = {
        nullptr,
        "hard limit hit: the position is probably lost, home again",
        "soft limit: the target is beyond the machine's travel; position kept, the alarm may be cleared",
        "reset while moving: the position is probably lost, home again",
        "probe failed: the probe was not in its expected state before the cycle",
        "probe failed: no contact within the programmed travel",
        "homing failed: the cycle was reset",
        "homing failed: the safety door was opened",
        "homing failed: the pull-off did not clear the limit switch",
        "homing failed: no limit switch within the search distance",
        "homing failed: dual-axis squaring found no second limit switch",
    };
    // Returns empty when the code does not parse, is 0 or negative, lies past the table, or has a
    // nullptr entry; WithMeaning takes empty as no meaning. "error:22" gives "feed rate not set".
    auto lookup = [&](std::string_view prefix, const auto& table) -> std::string {
        if (!StartsWith(line, prefix)) return {};
        const auto code = ParseInteger(line.substr(prefix.size()));
        const auto size = static_cast<long long>(std::size(table));
        if (!code || *code <= 0 || *code >= size || !table[*code]) return {};
        return table[*code];
    };
    // Any line that is not an error goes to the alarm lookup, which returns empty for lines that
    // do not start with "ALARM:".
    if (StartsWith(line, "error:")) return lookup("error:", kErrors);
    return lookup("ALARM:", kAlarms);
}

// "error:22" becomes "error:22 (feed rate not set)"; a line with no known meaning passes through
// unchanged.
std::string WithMeaning(std::string_view line) {
    const std::string meaning = GrblReplyMeaning(line);
    return meaning.empty() ? std::string(line) : std::string(line) + " (" + meaning + ")";
}

// Splits at any of , : < > | and drops empty pieces. "<Idle|MPos:1.000,2.000,3.000|FS:0,0>" gives
// Idle, MPos, 1.000, 2.000, 3.000, FS, 0, 0.
std::vector<std::string> SplitStatusFields(std::string_view line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (start < line.size()) {
        const std::size_t end = line.find_first_of(",:<>|", start);
        const std::size_t stop = end == std::string_view::npos ? line.size() : end;
        if (stop > start) fields.emplace_back(line.substr(start, stop - start));
        start = stop + 1;
    }
    return fields;
}

char OverrideByte(TOverride o) {
    static constexpr unsigned char kBytes[] = {0x90, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96,
                                               0x97, 0x99, 0x9A, 0x9B, 0x9C, 0x9D};
    // The TOverride value indexes the table directly, so the enum order must match its 13 entries.
    return static_cast<char>(kBytes[static_cast<int>(o)]);
}

bool ReadOverrides(const std::vector<std::string>& fields, TGrblOverrides& ov) {
    // The three fields after the "Ov" label are the override percentages. Any one that does not
    // parse or lies outside 0..1000 rejects the report and leaves ov as it was.
    for (std::size_t i = 0; i + 3 < fields.size(); ++i) {
        if (fields[i] != "Ov") continue;
        int values[3];
        for (std::size_t k = 0; k < 3; ++k) {
            const auto v = ParseInteger(fields[i + 1 + k]);
            if (!v || *v < 0 || *v > 1000) return false;
            values[k] = static_cast<int>(*v);
        }
        ov = {values[0], values[1], values[2]};
        return true;
    }
    return false;
}

// "Grbl 1.1h ['$' for help]" gives major 1 and minor 1, because the minor digits stop at the 'h'.
// A dot at the very start is rejected.
bool ReadBannerVersion(std::string_view line, int& major, int& minor) {
    if (!StartsWith(line, "Grbl ")) return false;
    const std::string_view v = line.substr(5);
    const std::size_t dot = v.find('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    std::size_t end = dot + 1;
    while (end < v.size() && std::isdigit(static_cast<unsigned char>(v[end]))) ++end;
    const auto a = ParseInteger(v.substr(0, dot));
    const auto b = ParseInteger(v.substr(dot + 1, end - dot - 1));
    if (!a || !b) return false;
    major = static_cast<int>(*a);
    minor = static_cast<int>(*b);
    return true;
}

bool ReadStatus(const std::vector<std::string>& fields, TGrblStatus& status) {
    // Needs at least five fields, for the state, a label and three coordinates.
    if (fields.size() <= 4) return false;
    // GRBL 1.1 may give the state a sub-state ("Hold:0"), which puts the
    // position one field later; the label is the reliable anchor.
    std::size_t label = 1;
    for (std::size_t i = 1; i < fields.size(); ++i)
        if (fields[i] == "MPos" || fields[i] == "WPos") {
            label = i;
            break;
        }
    if (label + 3 >= fields.size()) return false;
    // The coordinates stay text; Tick parses them only when it shows the tool position.
    status.state = fields[0];
    status.x = fields[label + 1];
    status.y = fields[label + 2];
    status.z = fields[label + 3];
    return true;
}

TGRBLCnc::TGRBLCnc(IGrblTransport& transport, ITicker& ticker, std::filesystem::path configFile,
                   IGrblDisplay* display)
    : transport_(transport), ticker_(ticker), configFile_(std::move(configFile)), display_(display) {
    // The object registers for the transport's events before anything is opened. The macros load
    // only when a config file is given.
    transport_.SetEvents(this);
    if (!configFile_.empty()) controls_.LoadMacros(configFile_);
}

TGRBLCnc::~TGRBLCnc() {
    display_ = nullptr;  // the panel may be half gone already
    // display_ is already null here, so Disconnect's ConnectionChanged and StreamFinished reach no
    // panel.
    if (connected_) Disconnect(TStreamEnd::Stopped);
    // Unregisters, so the transport keeps no pointer to this object once it is destroyed.
    transport_.SetEvents(nullptr);
    if (controls_.MacrosChanged() && !configFile_.empty()) {
        try {
            controls_.SaveMacros(configFile_);
        } catch (const std::exception&) {
            // Nothing to tell: the panel that would show it is closing.
        }
    }
}

// --- connection --------------------------------------------------------------

TLinkError TGRBLCnc::Open(const TSerialSettings& settings) {
    // Reopening closes the previous link first, which ends any running stream as Stopped.
    if (connected_) Close();
    const TLinkError error = transport_.Open(settings);
    if (error != TLinkError::None) return error;
    connected_ = true;
    stopped_ = false;
    // Everything learnt from the previous controller is dropped: owed answers, partial reply text,
    // settings, position and work offset.
    ForgetOwed();
    received_.clear();
    grbl11_ = false;  // until its banner says otherwise
    settings_.clear();
    machinePos_.reset();
    workOffset_.reset();
    // The overrides return to their defaults, and the panel is told only when they were not
    // default already.
    if (overrides_ != TGrblOverrides{}) {
        overrides_ = {};
        if (display_) display_->OverridesChanged(overrides_);
    }
    // A soft reset empties GRBL's receive buffer, so anything written with
    // the Ctrl-X would be lost: the rest of the opening text waits for the
    // welcome banner (or for kBannerWaitTicks, for a controller that sends
    // none).
    SendRealTime(kCtrlX);
    awaitingBanner_ = true;
    bannerWait_ = kBannerWaitTicks;
    // Each tick polls for status and counts bannerWait_ down.
    ticker_.Start(kPollIntervalMs);
    if (display_) display_->ConnectionChanged(true);
    return TLinkError::None;
}

void TGRBLCnc::FinishOpening() {
    awaitingBanner_ = false;
    bannerWait_ = 0;
    // "$10=2" is the same report choice as SetMachinePositionReport(false), and "$G" asks for the
    // parser state; both owe answers like any other line.
    SendLines("$10=2\r\n$G\r\n");
}

void TGRBLCnc::Close() {
    if (connected_) Disconnect(TStreamEnd::Stopped);
    // stopped_ stays set after Close, so StartStream refuses until Open clears it.
    stopped_ = true;
}

void TGRBLCnc::Disconnect(TStreamEnd streamEnd) {
    // stopped_ and connected_ change first, so anything the calls below trigger writes nothing to
    // the port.
    stopped_ = true;
    connected_ = false;
    awaitingBanner_ = false;
    ticker_.Stop();
    transport_.Close();
    ForgetOwed();
    received_.clear();
    // The owed answers are already gone, so the stream ends without waiting for answers that will
    // not come.
    if (streaming_) FinishStream(streamEnd);
    if (display_) display_->ConnectionChanged(false);
}

void TGRBLCnc::OnLost(TLinkError error) {
    // Only a live link is torn down. The panel hears ConnectionChanged(false) first and then
    // LinkLost.
    if (!connected_) return;
    Disconnect(TStreamEnd::Lost);
    if (display_) display_->LinkLost(error);
}

bool TGRBLCnc::Idle() const {
    // True only once the banner is dealt with and every line sent has its answer.
    return connected_ && !awaitingBanner_ && owed_.empty();
}

void TGRBLCnc::ForgetOwed() {
    // A setting not answered yet may not have been written.
    settingQueue_.clear();
    settingOwed_ = false;
    owed_.clear();
    unansweredBytes_ = 0;
    // Clearing this flag keeps PumpStream from waiting forever on an answer to a lone line that
    // will never come.
    waitForAnswers_ = false;
}

void TGRBLCnc::SetInputBufferBytes(int bytes) {
    // Any size outside 16..1048576 is ignored and the previous value is kept.
    if (bytes >= kMinInputBuffer && bytes <= kMaxInputBuffer) inputBuffer_ = bytes;
}

void TGRBLCnc::LearnInputBuffer(std::string_view line) {
    // Only an empty buffer tells its size: with lines unanswered the free
    // bytes are fewer.
    if (streaming_ || !owed_.empty()) return;
    if (StartsWith(line, "[OPT:")) {
        // "[OPT:VL,15,128]": options, planner blocks, serial buffer size;
        // the ring buffer holds one byte less than its size.
        const std::string_view body = line.substr(
            5, line.find(']') == std::string_view::npos ? std::string_view::npos : line.find(']') - 5);
        const std::size_t comma = body.rfind(',');
        // The body must hold at least two commas. The size is the last field minus one, so 128
        // becomes 127.
        if (comma == std::string_view::npos || body.find(',') == comma) return;
        if (const auto size = ParseInteger(body.substr(comma + 1)))
            SetInputBufferBytes(static_cast<int>(*size) - 1);
        return;
    }
    const std::vector<std::string> fields = SplitStatusFields(line);
    // "Bf:15,128" in a status report: the second number is the free serial bytes. Since nothing is
    // unanswered here, that is taken as the whole buffer.
    for (std::size_t i = 0; i + 2 < fields.size(); ++i)
        if (fields[i] == "Bf") {
            if (const auto free = ParseInteger(fields[i + 2])) SetInputBufferBytes(static_cast<int>(*free));
            return;
        }
}

// --- sending -----------------------------------------------------------------

void TGRBLCnc::SendLines(std::string_view text, int streamLine) {
    // The transport may report the port lost from inside Write.
    if (!connected_ || !transport_.Write(text) || !connected_) return;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        const bool empty = i == start;
        const int bytes = static_cast<int>(i - start) + 1;
        owed_.push_back({empty ? 0 : streamLine, pass_, empty, bytes});
        unansweredBytes_ += bytes;
        start = i + 1;
    }
}

void TGRBLCnc::SendRealTime(char c) {
    // Real-time bytes owe no answer, so they stay out of owed_ and out of the buffer count.
    if (connected_) transport_.Write(std::string_view(&c, 1));
}

void TGRBLCnc::Homing() {
    SendLines("$H\r\n");
}
void TGRBLCnc::KillAlarm() {
    SendLines("$X\r\n");
}
void TGRBLCnc::ViewParameters() {
    SendLines("$#\r\n");
}
void TGRBLCnc::ViewParserState() {
    SendLines("$G\r\n");
}

bool TGRBLCnc::ToggleCheckMode() {
    if (!connected_) return false;
    SendLines("$C\r\n");
    return true;
}

// Ending the line with CR LF makes it owe two answers. The second is the ok for an empty line,
// which HandleLine does not pass on to the panel.
bool TGRBLCnc::SendCommandLine(std::string_view text) {
    if (!connected_) return false;
    SendLines(std::string(text) + "\r\n");
    return true;
}

namespace {

// How far a continuous jog goes when no soft limit bounds it: further than
// any laser table, so only the release ends it.
constexpr double kOpenJogMm = 10000;

// The axis order X-, X+, Y-, Y+, Z-, Z+ makes value / 2 the axis index 0..2 and makes odd values
// the plus direction.
int JogIndex(TJogAxis axis) {
    return static_cast<int>(axis) / 2;
}
bool JogPlus(TJogAxis axis) {
    return static_cast<int>(axis) % 2 == 1;
}

}  // namespace

bool TGRBLCnc::Jog(TJogAxis axis, std::string_view step) {
    static constexpr const char* kAxis[] = {"X-", "X", "Y-", "Y", "Z-", "Z"};
    const std::string_view typed = TrimBlanks(step);
    const auto value = ParseDouble(typed);
    // Steps that are not numbers, are infinite, zero or negative are refused; the direction comes
    // from the axis, not the sign.
    if (!connected_ || !value || !std::isfinite(*value) || *value <= 0) return false;
    // Before 1.1 the typed text goes out as a relative rapid move, and then G90 returns the
    // controller to absolute mode.
    if (!grbl11_) {
        SendLines("G91G0" + std::string(kAxis[static_cast<int>(axis)]) + std::string(typed) + "\r\n");
        SendLines("G90\r\n");
        return true;
    }
    double distance = JogPlus(axis) ? *value : -*value;
    const auto travel = SoftLimitTravel();
    if (travel && machinePos_) {
        // A jog past a soft limit is refused whole (error:15); stopping at
        // the limit is what the user wants.
        const int i = JogIndex(axis);
        const double at = (*machinePos_)[static_cast<std::size_t>(i)];
        // Machine coordinates run from -travel to 0 here. At -5 with travel 300, a step of +10 is
        // clamped to target 0, so the distance becomes 5.
        const double target = std::clamp(at + distance, -(*travel)[static_cast<std::size_t>(i)], 0.0);
        distance = target - at;
        // When the clamp leaves less than 0.0005 to move, nothing is sent and the call returns
        // false.
        if (std::abs(distance) < 0.0005) return false;
    }
    SendJog(axis, distance, false);
    return true;
}

bool TGRBLCnc::JogStart(TJogAxis axis) {
    if (!connected_ || !grbl11_) return false;
    if (const auto travel = SoftLimitTravel()) {
        // To the limit in machine coordinates: right however stale the last
        // reported position is.
        const double limit = JogPlus(axis) ? 0.0 : -(*travel)[static_cast<std::size_t>(JogIndex(axis))];
        // Already at the limit, so there is nothing to jog.
        if (machinePos_ &&
            std::abs((*machinePos_)[static_cast<std::size_t>(JogIndex(axis))] - limit) < 0.0005)
            return false;
        SendJog(axis, limit, true);
    } else {
        // Without soft limits the jog is a relative move of kOpenJogMm, meant to be ended by
        // JogStop.
        SendJog(axis, JogPlus(axis) ? kOpenJogMm : -kOpenJogMm, false);
    }
    return true;
}

void TGRBLCnc::JogStop() {
    if (grbl11_) SendRealTime('\x85');
}

void TGRBLCnc::SendJog(TJogAxis axis, double value, bool machineCoords) {
    static constexpr char kLetter[] = {'X', 'Y', 'Z'};
    // G21 makes the value millimetres whatever the controller's unit mode. With G53 the value is
    // an absolute machine coordinate; with G91 it is a relative distance.
    SendLines(std::string("$J=G21") + (machineCoords ? "G53" : "G91") + kLetter[JogIndex(axis)] +
              TrimZeros(FormatFixed(value, 3)) + "F" + TrimZeros(FormatFixed(jogFeed_, 3)) + "\r\n");
}

void TGRBLCnc::SetJogFeed(double mmPerMin) {
    // A feed that is not finite or not positive is ignored and the previous one is kept.
    if (std::isfinite(mmPerMin) && mmPerMin > 0) jogFeed_ = mmPerMin;
}

std::optional<std::array<double, 3>> TGRBLCnc::SoftLimitTravel() const {
    const auto on = settings_.find(20);
    // Soft limits count as on when $20 parses to a non-zero value. The travel comes from
    // $130..$132 for X, Y and Z; any one that is missing, not finite or not positive means no
    // limits are applied.
    if (on == settings_.end() || ParseDouble(on->second).value_or(0) == 0) return std::nullopt;
    std::array<double, 3> travel{};
    for (int i = 0; i < 3; ++i) {
        const auto it = settings_.find(130 + i);
        const auto value = it == settings_.end() ? std::nullopt : ParseDouble(it->second);
        if (!value || !std::isfinite(*value) || *value <= 0) return std::nullopt;
        travel[static_cast<std::size_t>(i)] = *value;
    }
    return travel;
}

void TGRBLCnc::LearnPosition(const std::vector<std::string>& fields) {
    // Reports in inches ($13=1) give positions in inches.
    const auto inches = settings_.find(13);
    // A non-zero $13 multiplies every coordinate by 25.4, so positions are kept in millimetres.
    const double scale =
        inches != settings_.end() && ParseDouble(inches->second).value_or(0) != 0 ? 25.4 : 1.0;
    auto three = [&](std::size_t i) -> std::optional<std::array<double, 3>> {
        // Reads the three values after label i; if any is missing, does not parse or is not
        // finite, the whole group is dropped.
        if (i + 3 >= fields.size()) return std::nullopt;
        std::array<double, 3> v{};
        for (std::size_t k = 0; k < 3; ++k) {
            const auto d = ParseDouble(fields[i + 1 + k]);
            if (!d || !std::isfinite(*d)) return std::nullopt;
            v[k] = *d * scale;
        }
        return v;
    };
    std::optional<std::array<double, 3>> work;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i] == "WCO") {
            // A WCO in this report is stored before WPos is converted below, whatever their order
            // within the line.
            if (auto v = three(i)) workOffset_ = v;
        } else if (fields[i] == "MPos") {
            if (auto v = three(i)) machinePos_ = v;
        } else if (fields[i] == "WPos") {
            work = three(i);
        }
    }
    if (work) {
        // GRBL 1.1 sends WCO only now and then; without one yet the machine
        // position stays unknown rather than wrong.
        if (workOffset_)
            machinePos_ =
                std::array<double, 3>{(*work)[0] + (*workOffset_)[0], (*work)[1] + (*workOffset_)[1],
                                      (*work)[2] + (*workOffset_)[2]};
        else
            machinePos_.reset();
    }
}

void TGRBLCnc::ZeroAxis(TZeroAxis axis) {
    static constexpr const char* kWords[] = {"X0", "Y0", "Z0", "X0Y0Z0"};
    if (!connected_) return;
    // G10 L20 P0 sets the current position to the given value in the active work system. Selecting
    // the system again and sending $G then refresh the parser state.
    SendLines(std::string("G10L20P0") + kWords[static_cast<int>(axis)] + "\r\n");
    SendLines(WorkCoordsCommand(workCoordIndex_));
    SendLines("$G\r\n");
}

bool TGRBLCnc::SelectWorkCoords(int index) {
    // The chosen index is recorded in the controls before the selection is sent.
    if (!connected_ || index < 0 || index >= TGRBLCont::kWorkCoordCount) return false;
    workCoordIndex_ = index;
    controls_.MarkWorkCoord(index);
    SendLines(WorkCoordsCommand(index));
    SendLines("$G\r\n");
    return true;
}

void TGRBLCnc::SetMachinePositionReport(bool machine) {
    SendLines(machine ? "$10=1\r\n" : "$10=2\r\n");
}

void TGRBLCnc::RequestStatus() {
    SendRealTime('?');
}
void TGRBLCnc::Pause() {
    SendRealTime('!');
}
void TGRBLCnc::Resume() {
    SendRealTime('~');
}

void TGRBLCnc::Reset() {
    if (!connected_) return;
    SendRealTime(kCtrlX);
    // stopped_ stays set, so StartStream refuses until the next Open. The banner after the reset
    // arrives while awaitingBanner_ is false.
    stopped_ = true;
    // The controller drops what it had not answered yet.
    ForgetOwed();
    if (streaming_) FinishStream(TStreamEnd::Stopped);
}

bool TGRBLCnc::WriteSettings(std::vector<std::pair<int, std::string>> settings) {
    // Refused while disconnected, while streaming, while WritingSettings() is true, or for an
    // empty list. PumpSettings writes the queue one setting at a time.
    if (!connected_ || streaming_ || WritingSettings() || settings.empty()) return false;
    settingQueue_.assign(std::make_move_iterator(settings.begin()), std::make_move_iterator(settings.end()));
    PumpSettings();
    return true;
}

void TGRBLCnc::PumpSettings() {
    // Sends the front setting only when nothing else is unanswered and the banner has been dealt
    // with. HandleLine pops it on its answer and calls PumpSettings again for the next one.
    if (settingOwed_ || settingQueue_.empty() || !owed_.empty() || awaitingBanner_) return;
    const auto& [number, value] = settingQueue_.front();
    // LF alone: one answer, and no byte arriving while the EEPROM is written.
    SendLines("$" + std::to_string(number) + "=" + value + "\n");
    // If the write lost the port, settingOwed_ stays false.
    settingOwed_ = connected_;
}

bool TGRBLCnc::Override(TOverride o) {
    if (!connected_ || !grbl11_) return false;
    SendRealTime(OverrideByte(o));
    return true;
}

bool TGRBLCnc::RunMacro(int k) {
    if (!connected_ || k < 0 || k >= TGRBLCont::kMacroCount) return false;
    // Each piece that ends in ';' goes out as its own CR LF line; text after the last ';' is not
    // sent.
    for (const std::string& command : SplitMacro(controls_.Macro(k))) SendLines(command + "\r\n");
    return true;
}

// --- receiving ---------------------------------------------------------------

void TGRBLCnc::OnReceived(std::string_view chunk) {
    // Chunks may split lines or join several; received_ keeps the unfinished tail between calls.
    received_.append(chunk);
    for (;;) {
        std::size_t end = received_.find('\n');
        std::size_t next = end + 1;
        if (end == std::string::npos) {
            if (received_.size() <= kMaxReplyLength) break;
            // With no LF and more than kMaxReplyLength characters, the first 4096 become a line
            // and nothing extra is skipped.
            end = next = kMaxReplyLength;
        }
        std::string line = received_.substr(0, end);
        received_.erase(0, next);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) HandleLine(line);
    }
}

void TGRBLCnc::HandleLine(const std::string& line) {
    const TReplyKind kind = ClassifyReply(line);
    switch (kind) {
        case TReplyKind::Ok:
        case TReplyKind::Error: {
            TOwedAnswer answer;
            // An answer with nothing owed, for example after ForgetOwed, removes nothing and works
            // with a default-constructed TOwedAnswer.
            if (!owed_.empty()) {
                answer = owed_.front();
                owed_.pop_front();
                unansweredBytes_ -= answer.bytes;
            }
            // The ok for an empty line, such as the LF half of a CR LF pair, is not passed to the
            // panel; an error for one still is.
            const bool noise = kind == TReplyKind::Ok && answer.emptyLine;
            // Only a non-empty answer settles the pending setting. The setting line ends in LF
            // alone, so it owes exactly one answer.
            if (settingOwed_ && !answer.emptyLine && !settingQueue_.empty()) {
                settingOwed_ = false;
                const auto [number, value] = settingQueue_.front();
                settingQueue_.pop_front();
                if (kind == TReplyKind::Ok) {
                    settings_[number] = value;
                    if (display_) display_->SettingsChanged(settings_);
                } else {
                    // An error drops the rest of the batch, so nothing after a refused setting is
                    // written.
                    settingQueue_.clear();
                }
                if (display_) display_->SettingAnswered(number, value, kind == TReplyKind::Ok, line);
            }
            if (display_ && !noise) display_->ReplyReceived(line, kind);
            if (kind == TReplyKind::Error) {
                AddOutput(WithMeaning(line));
                if (streaming_ && answer.line > 0) {
                    ++streamErrors_;
                    if (display_) display_->StreamErrorReply(answer.line, answer.pass, line);
                }
            }
            // Lines sent before an abort are still answered after it, and
            // count: the controller runs them.
            if (answer.line > 0) {
                acknowledged_ = answer.line;
                acknowledgedPass_ = answer.pass;
                if (display_) display_->LineAcknowledged(answer.line, answer.pass);
            }
            // Each answer frees buffer space, so both pumps try again now.
            PumpStream();
            PumpSettings();
            return;
        }
        case TReplyKind::Status:
            // The fields are kept for Tick, and the same report updates the buffer size, the
            // position and the overrides.
            statusFields_ = SplitStatusFields(line);
            LearnInputBuffer(line);
            LearnPosition(statusFields_);
            // ov starts as a copy, so a rejected report leaves overrides_ alone, and the panel
            // hears only of real changes.
            if (TGrblOverrides ov = overrides_; ReadOverrides(statusFields_, ov) && ov != overrides_) {
                overrides_ = ov;
                if (display_) display_->OverridesChanged(ov);
            }
            if (verbose_) AddOutput(line);
            if (display_) display_->ReplyReceived(line, kind);
            return;
        case TReplyKind::Other:
            if (line.size() > 3 && line[0] == '$' && std::isdigit(static_cast<unsigned char>(line[1]))) {
                // "$110=500.000", as "$$" lists them (GRBL 0.9 adds a
                // comment after a blank).
                const std::size_t eq = line.find('=');
                if (eq != std::string::npos)
                    if (const auto n = ParseInteger(std::string_view(line).substr(1, eq - 1))) {
                        // The value stops at the first blank after '=', or at the line end, so
                        // "$110=500.000 (x max rate)" stores 500.000.
                        settings_[static_cast<int>(*n)] = std::string(
                            TrimBlanks(std::string_view(line).substr(eq + 1, line.find(' ', eq) - eq - 1)));
                        if (display_) display_->SettingsChanged(settings_);
                    }
            }
            AddOutput(WithMeaning(line));
            if (display_) display_->ReplyReceived(line, kind);
            LearnInputBuffer(line);
            if (IsWelcomeBanner(line)) {
                // The controller restarted and forgot every line it had not
                // answered, and its overrides.
                ForgetOwed();
                int major = 0, minor = 0;
                // Version 1.1 or later enables $J jogs, overrides and JogStop; "Grbl 0.9j" leaves
                // it false.
                grbl11_ = ReadBannerVersion(line, major, minor) && (major > 1 || (major == 1 && minor >= 1));
                if (overrides_ != TGrblOverrides{}) {
                    overrides_ = {};
                    if (display_) display_->OverridesChanged(overrides_);
                }
                if (awaitingBanner_) {
                    FinishOpening();
                } else if (streaming_) {
                    // Its position and modes are gone: going on would run the
                    // rest of the job from the wrong state.
                    FinishStream(TStreamEnd::ControllerReset);
                }
            }
            return;
    }
}

void TGRBLCnc::AddOutput(const std::string& line) {
    output_.push_back(line);
    if (display_) display_->OutputAdded(line);
    // Past kMaxOutputLines, the oldest kOutputTrimLines lines go in one erase, and the panel is
    // told how many to drop so it stays in step.
    if (output_.size() > static_cast<std::size_t>(kMaxOutputLines)) {
        output_.erase(output_.begin(), output_.begin() + kOutputTrimLines);
        if (display_) display_->OutputTrimmed(kOutputTrimLines);
    }
}

void TGRBLCnc::Tick() {
    if (!connected_) return;
    // The status shown below comes from the last report already received; the answer to this '?'
    // arrives later through OnReceived.
    SendRealTime('?');
    // If no banner comes, the countdown finishes the opening and starts any stream that was
    // waiting for it.
    if (awaitingBanner_ && --bannerWait_ <= 0) {
        FinishOpening();
        PumpStream();
    }
    TGrblStatus status;
    if (!display_ || !ReadStatus(statusFields_, status)) return;
    display_->StatusShown(status);
    if (showPosition_) {
        const auto x = ParseDouble(status.x), y = ParseDouble(status.y), z = ParseDouble(status.z);
        if (x && y && z) display_->ToolPositionChanged(*x, *y, *z);
    }
}

// --- streaming ---------------------------------------------------------------

int TGRBLCnc::CountLines() {
    // Also sets the " / N" suffix of the counter text; a file that does not open counts as 0
    // lines.
    int count = 0;
    std::ifstream file(fileName_, std::ios::binary);
    for (std::string line; std::getline(file, line);) ++count;
    totalSuffix_ = " / " + std::to_string(count);
    return count;
}

std::string TGRBLCnc::LineCounterText() const {
    return std::to_string(sentCount_) + totalSuffix_;
}

bool TGRBLCnc::StartStream(int repeat) {
    if (!connected_ || stopped_ || streaming_) return false;
    // A repeat of 0 or less runs once, and more than 99 runs 99 times.
    repeat_ = std::clamp(repeat, 1, 99);
    pass_ = 0;
    // StartPass opens the file and makes this pass number 1.
    StartPass();
    if (!streamFile_.is_open()) return false;
    preamble_.clear();
    if (startLine_ > 1) {
        std::vector<std::string> before;
        for (std::string line; fileLine_ + 1 < startLine_ && std::getline(streamFile_, line); ++fileLine_)
            before.push_back(std::move(line));
        const std::vector<std::string> preamble = ResumePreamble(before);
        preamble_.assign(preamble.begin(), preamble.end());
    }
    sentCount_ = 0;
    streamErrors_ = 0;
    acknowledged_ = acknowledgedPass_ = 0;
    aborted_ = false;
    haveNextLine_ = false;
    waitForAnswers_ = false;
    streaming_ = true;
    if (display_) display_->LineCounterChanged(LineCounterText());
    if (streamMode_ == TStreamMode::Buffered) {
        // Refused before the first byte: a job stopped half way leaves the
        // work spoilt.
        if (const int line = FirstLineTooLong()) {
            FinishStream(TStreamEnd::LineTooLong, line);
            return true;
        }
    }
    PumpStream();
    return true;
}

// Uses the same byte count as PumpStream: the line without CR, plus its LF. With a 127-byte
// buffer, a 127-character line is too long. Returns the 1-based line number, or 0 when every line
// fits.
int TGRBLCnc::FirstLineTooLong() const {
    std::ifstream file(fileName_, std::ios::binary);
    int number = 0;
    for (std::string line; std::getline(file, line);) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (static_cast<int>(line.size()) + 1 > inputBuffer_) return number;
    }
    return 0;
}

void TGRBLCnc::StartPass() {
    streamFile_.close();
    streamFile_.clear();
    streamFile_.open(fileName_, std::ios::binary);
    // Pass numbers start at 1. Owed answers carry pass_, so acknowledgements name the pass their
    // line belongs to.
    ++pass_;
    fileLine_ = 0;
}

void TGRBLCnc::Abort() {
    if (!streaming_) return;
    aborted_ = true;
    FinishStream(TStreamEnd::Aborted);
}

void TGRBLCnc::PumpStream() {
    // Sends as many lines as the mode allows and returns when it has to wait; HandleLine calls it
    // again after every answer.
    while (streaming_) {
        if (stopped_) return FinishStream(TStreamEnd::Stopped);
        if (aborted_) return FinishStream(TStreamEnd::Aborted);
        if (!connected_ || awaitingBanner_) return;
        // After a line sent alone, nothing more goes out until every owed answer is in.
        if (waitForAnswers_) {
            if (!owed_.empty()) return;
            waitForAnswers_ = false;
        }
        // The preamble is drained before any file line is read.
        if (!haveNextLine_ && !preamble_.empty()) {
            nextLine_ = std::move(preamble_.front());
            preamble_.pop_front();
            nextIsPreamble_ = haveNextLine_ = true;
        }
        if (!haveNextLine_) {
            nextIsPreamble_ = false;
            if (!std::getline(streamFile_, nextLine_)) {
                if (streamFile_.bad()) return FinishStream(TStreamEnd::FileError);
                if (pass_ >= repeat_) {
                    // Completed once the last line is answered: its error
                    // still belongs to this run.
                    if (!owed_.empty()) return;
                    return FinishStream(TStreamEnd::Completed);
                }
                StartPass();
                if (!streamFile_.is_open()) return FinishStream(TStreamEnd::FileError);
                continue;
            }
            if (!nextLine_.empty() && nextLine_.back() == '\r') nextLine_.pop_back();
            ++fileLine_;
            haveNextLine_ = true;
        }
        // SendResponse sends every line alone. Buffered sends EEPROM-writing lines alone and packs
        // the rest.
        const bool alone = streamMode_ == TStreamMode::SendResponse || WritesEeprom(nextLine_);
        // LF alone: GRBL ends a line at CR and again at LF, so CR LF would
        // draw a second answer and cost a byte of the buffer.
        const int bytes = static_cast<int>(nextLine_.size()) + 1;
        if (streamMode_ == TStreamMode::Buffered && bytes > inputBuffer_)
            return FinishStream(TStreamEnd::LineTooLong, fileLine_);
        // Buffered example: with a 127-byte buffer and 120 bytes unanswered, a 10-byte line waits
        // until answers free enough room.
        if (alone ? !owed_.empty() : unansweredBytes_ + bytes > inputBuffer_) return;
        haveNextLine_ = false;
        // The preamble's lines belong to no line of the file.
        SendLines(nextLine_ + "\n", nextIsPreamble_ ? 0 : fileLine_);
        if (!streaming_) return;  // the port was lost while writing
        waitForAnswers_ = alone;
        // Only file lines count toward the counter; preamble lines do not.
        if (!nextIsPreamble_) ++sentCount_;
        AddOutput(nextLine_);
        if (display_) display_->LineCounterChanged(LineCounterText());
    }
}

void TGRBLCnc::FinishStream(TStreamEnd end, int line) {
    // The guard makes the panel hear exactly one StreamFinished per stream, however many paths end
    // it.
    if (!streaming_) return;
    streaming_ = false;
    haveNextLine_ = false;
    waitForAnswers_ = false;
    streamFile_.close();
    if (display_)
        display_->StreamFinished({end, sentCount_, streamErrors_, line, acknowledged_, acknowledgedPass_});
}

}  // namespace vornik

#include "machine/grbl_cnc.h"

#include <algorithm>
#include <cmath>

#include "config/ini_file.h"
#include "config/number_format.h"

namespace vornik {

namespace {

constexpr char kSection[] = "GRBLMacros";
constexpr char kCtrlX = '\x18';
// A controller that sends text without line ends must not make the receive
// text grow without bound: longer partial lines are taken as a line.
constexpr std::size_t kMaxReplyLength = 4096;

std::string MacroKey(int k) {
    return "Macro" + std::to_string(k);
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The restart message of GRBL, "Grbl 1.1h ['$' for help]".
bool IsWelcomeBanner(std::string_view line) {
    return StartsWith(line, "Grbl ");
}

std::string WorkCoordsCommand(int index) {
    return "G" + std::to_string(54 + index) + "\r\n";
}

}  // namespace

void TGRBLCont::SetMacro(int k, std::string text) {
    macros_.at(static_cast<std::size_t>(k)) = std::move(text);
    macrosChanged_ = true;
}

void TGRBLCont::LoadMacros(const std::filesystem::path& configFile) {
    const IniFile ini = IniFile::Load(configFile).value_or(IniFile());
    for (int k = 0; k < kMacroCount; ++k)
        macros_[static_cast<std::size_t>(k)] = ini.ReadString(kSection, MacroKey(k));
    macrosChanged_ = false;
}

void TGRBLCont::SaveMacros(const std::filesystem::path& configFile) {
    IniFile ini = IniFile::Load(configFile).value_or(IniFile());
    for (int k = 0; k < kMacroCount; ++k) ini.WriteString(kSection, MacroKey(k), Macro(k));
    ini.Save(configFile);
    macrosChanged_ = false;
}

std::vector<std::string> SplitMacro(std::string_view macro) {
    std::vector<std::string> commands;
    std::size_t start = 0;
    for (std::size_t end; (end = macro.find(';', start)) != std::string_view::npos; start = end + 1)
        commands.emplace_back(macro.substr(start, end - start));
    return commands;
}

TReplyKind ClassifyReply(std::string_view line) {
    if (StartsWith(line, "ok")) return TReplyKind::Ok;
    if (StartsWith(line, "error")) return TReplyKind::Error;
    if (StartsWith(line, "<")) return TReplyKind::Status;
    return TReplyKind::Other;
}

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

bool ReadStatus(const std::vector<std::string>& fields, TGrblStatus& status) {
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
    status.state = fields[0];
    status.x = fields[label + 1];
    status.y = fields[label + 2];
    status.z = fields[label + 3];
    return true;
}

TGRBLCnc::TGRBLCnc(IGrblTransport& transport, ITicker& ticker, std::filesystem::path configFile,
                   IGrblDisplay* display)
    : transport_(transport), ticker_(ticker), configFile_(std::move(configFile)), display_(display) {
    transport_.SetEvents(this);
    if (!configFile_.empty()) controls_.LoadMacros(configFile_);
}

TGRBLCnc::~TGRBLCnc() {
    display_ = nullptr;  // the panel may be half gone already
    if (connected_) Disconnect(TStreamEnd::Stopped);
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
    if (connected_) Close();
    const TLinkError error = transport_.Open(settings);
    if (error != TLinkError::None) return error;
    connected_ = true;
    stopped_ = false;
    owed_.clear();
    received_.clear();
    // A soft reset empties GRBL's receive buffer, so anything written with
    // the Ctrl-X would be lost: the rest of the opening text waits for the
    // welcome banner (or for kBannerWaitTicks, for a controller that sends
    // none).
    SendRealTime(kCtrlX);
    awaitingBanner_ = true;
    bannerWait_ = kBannerWaitTicks;
    ticker_.Start(kPollIntervalMs);
    if (display_) display_->ConnectionChanged(true);
    return TLinkError::None;
}

void TGRBLCnc::FinishOpening() {
    awaitingBanner_ = false;
    bannerWait_ = 0;
    SendLines("$10=2\r\n$G\r\n");
}

void TGRBLCnc::Close() {
    if (connected_) Disconnect(TStreamEnd::Stopped);
    stopped_ = true;
}

void TGRBLCnc::Disconnect(TStreamEnd streamEnd) {
    stopped_ = true;
    connected_ = false;
    awaitingBanner_ = false;
    ticker_.Stop();
    transport_.Close();
    owed_.clear();
    received_.clear();
    if (streaming_) FinishStream(streamEnd);
    if (display_) display_->ConnectionChanged(false);
}

void TGRBLCnc::OnLost(TLinkError error) {
    if (!connected_) return;
    Disconnect(TStreamEnd::Lost);
    if (display_) display_->LinkLost(error);
}

bool TGRBLCnc::Idle() const {
    return connected_ && !awaitingBanner_ && owed_.empty();
}

// --- sending -----------------------------------------------------------------

void TGRBLCnc::SendLines(std::string_view text, int streamLine) {
    // The transport may report the port lost from inside Write.
    if (!connected_ || !transport_.Write(text) || !connected_) return;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        const bool empty = i == start;
        owed_.push_back({empty ? 0 : streamLine, pass_, empty});
        start = i + 1;
    }
}

void TGRBLCnc::SendRealTime(char c) {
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

bool TGRBLCnc::SendCommandLine(std::string_view text) {
    if (!connected_) return false;
    SendLines(std::string(text) + "\r\n");
    return true;
}

bool TGRBLCnc::Jog(TJogAxis axis, std::string_view step) {
    static constexpr const char* kAxis[] = {"X-", "X", "Y-", "Y", "Z-", "Z"};
    const std::string_view typed = TrimBlanks(step);
    const auto value = ParseDouble(typed);
    if (!connected_ || !value || !std::isfinite(*value) || *value <= 0) return false;
    SendLines("G91G0" + std::string(kAxis[static_cast<int>(axis)]) + std::string(typed) + "\r\n");
    SendLines("G90\r\n");
    return true;
}

void TGRBLCnc::ZeroAxis(TZeroAxis axis) {
    static constexpr const char* kWords[] = {"X0", "Y0", "Z0", "X0Y0Z0"};
    if (!connected_) return;
    SendLines(std::string("G10L20P0") + kWords[static_cast<int>(axis)] + "\r\n");
    SendLines(WorkCoordsCommand(workCoordIndex_));
    SendLines("$G\r\n");
}

bool TGRBLCnc::SelectWorkCoords(int index) {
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
    stopped_ = true;
    // The controller drops what it had not answered yet.
    owed_.clear();
    if (streaming_) FinishStream(TStreamEnd::Stopped);
}

bool TGRBLCnc::RunMacro(int k) {
    if (!connected_ || k < 0 || k >= TGRBLCont::kMacroCount) return false;
    for (const std::string& command : SplitMacro(controls_.Macro(k))) SendLines(command + "\r\n");
    return true;
}

// --- receiving ---------------------------------------------------------------

void TGRBLCnc::OnReceived(std::string_view chunk) {
    received_.append(chunk);
    for (;;) {
        std::size_t end = received_.find('\n');
        std::size_t next = end + 1;
        if (end == std::string::npos) {
            if (received_.size() <= kMaxReplyLength) break;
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
            if (!owed_.empty()) {
                answer = owed_.front();
                owed_.pop_front();
            }
            const bool noise = kind == TReplyKind::Ok && answer.emptyLine;
            if (display_ && !noise) display_->ReplyReceived(line, kind);
            if (kind == TReplyKind::Error) {
                AddOutput(line);
                if (streaming_ && answer.line > 0) {
                    ++streamErrors_;
                    if (display_) display_->StreamErrorReply(answer.line, answer.pass, line);
                }
            }
            PumpStream();
            return;
        }
        case TReplyKind::Status:
            statusFields_ = SplitStatusFields(line);
            if (verbose_) AddOutput(line);
            if (display_) display_->ReplyReceived(line, kind);
            return;
        case TReplyKind::Other:
            AddOutput(line);
            if (display_) display_->ReplyReceived(line, kind);
            if (IsWelcomeBanner(line)) {
                // The controller restarted and forgot every line it had not
                // answered.
                owed_.clear();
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
    if (output_.size() > static_cast<std::size_t>(kMaxOutputLines)) {
        output_.erase(output_.begin(), output_.begin() + kOutputTrimLines);
        if (display_) display_->OutputTrimmed(kOutputTrimLines);
    }
}

void TGRBLCnc::Tick() {
    if (!connected_) return;
    SendRealTime('?');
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
    repeat_ = std::clamp(repeat, 1, 99);
    pass_ = 0;
    StartPass();
    if (!streamFile_.is_open()) return false;
    sentCount_ = 0;
    streamErrors_ = 0;
    aborted_ = false;
    streaming_ = true;
    if (display_) display_->LineCounterChanged(LineCounterText());
    PumpStream();
    return true;
}

void TGRBLCnc::StartPass() {
    streamFile_.close();
    streamFile_.clear();
    streamFile_.open(fileName_, std::ios::binary);
    ++pass_;
    fileLine_ = 0;
}

void TGRBLCnc::Abort() {
    if (!streaming_) return;
    aborted_ = true;
    FinishStream(TStreamEnd::Aborted);
}

void TGRBLCnc::PumpStream() {
    while (streaming_) {
        if (stopped_) return FinishStream(TStreamEnd::Stopped);
        if (aborted_) return FinishStream(TStreamEnd::Aborted);
        if (!Idle()) return;
        std::string line;
        if (!std::getline(streamFile_, line)) {
            if (streamFile_.bad()) return FinishStream(TStreamEnd::FileError);
            if (pass_ >= repeat_) return FinishStream(TStreamEnd::Completed);
            StartPass();
            if (!streamFile_.is_open()) return FinishStream(TStreamEnd::FileError);
            continue;
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ++fileLine_;
        // LF alone: GRBL ends a line at CR and again at LF, so CR LF would
        // draw a second answer and let the stream run ahead of the controller.
        SendLines(line + "\n", fileLine_);
        if (!streaming_) return;  // the port was lost while writing
        ++sentCount_;
        AddOutput(line);
        if (display_) display_->LineCounterChanged(LineCounterText());
        return;
    }
}

void TGRBLCnc::FinishStream(TStreamEnd end) {
    if (!streaming_) return;
    streaming_ = false;
    streamFile_.close();
    if (display_) display_->StreamFinished({end, sentCount_, streamErrors_});
}

}  // namespace vornik

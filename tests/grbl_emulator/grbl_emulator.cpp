/*
 * Emulates a GRBL 1.1 controller on a pseudo-terminal for tests of a G-code sender. A reader
 * thread stamps each byte with the time a serial wire at the set baud would deliver it and queues
 * it in the inbox. A second thread drains the inbox under mutex_, acts on real-time bytes at once
 * and gathers the rest into lines, which ProcessQueue answers in turn, lineDelay apart, unless
 * held or stalled. Store models the input buffer to count lost bytes and the peak fill, replies
 * wait out their own wire time, and jogs move the position over time.
 */
#include "grbl_emulator.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "config/number_format.h"

namespace vornik::test {

namespace {

using Clock = std::chrono::steady_clock;

// One letter and its number from a G-code line, such as G and 91 or X and -2.5.
struct Word {
    char letter;
    double value;
};

// The words of a G-code line; false when a value is not a number.
bool ParseWords(const std::string& line, std::vector<Word>& words) {
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(line[i])));
        if (c == ' ') {
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        while (end < line.size() && (std::isdigit(static_cast<unsigned char>(line[end])) ||
                                     line[end] == '.' || line[end] == '-' || line[end] == '+'))
            ++end;
        const auto value = ParseDouble(std::string_view(line).substr(i + 1, end - i - 1));
        if (!std::isalpha(static_cast<unsigned char>(c)) || !value) return false;
        words.push_back({c, *value});
        i = end;
    }
    return true;
}

// GRBL 1.1's settings and their default values, in the order "$$" lists them.
const std::pair<int, const char*> kDefaultSettings[] = {
    {0, "10"},        {1, "25"},        {2, "0"},         {3, "0"},         {4, "0"},
    {5, "0"},         {6, "0"},         {10, "1"},        {11, "0.010"},    {12, "0.002"},
    {13, "0"},        {20, "0"},        {21, "0"},        {22, "0"},        {23, "0"},
    {24, "25.000"},   {25, "500.000"},  {26, "250"},      {27, "1.000"},    {30, "1000"},
    {31, "0"},        {32, "0"},        {100, "250.000"}, {101, "250.000"}, {102, "250.000"},
    {110, "500.000"}, {111, "500.000"}, {112, "500.000"}, {120, "10.000"},  {121, "10.000"},
    {122, "10.000"},  {130, "200.000"}, {131, "200.000"}, {132, "200.000"}};

// Decides whether a line writes the EEPROM. After spaces are dropped and letters upper-cased, the
// line counts if it is '$' followed by a digit or 'N', starts with "$I=" or "$RST=", or holds
// G10L2, G28.1 or G30.1 anywhere. So "$ 110 = 500" and "g10 l2 p1" count, while "$$" and "$H" do
// not.
bool WritesEeprom(const std::string& line) {
    std::string t;
    for (const char c : line)
        if (c != ' ') t += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (t.size() > 1 && t[0] == '$')
        return std::isdigit(static_cast<unsigned char>(t[1])) || t[1] == 'N' || t.rfind("$I=", 0) == 0 ||
               t.rfind("$RST=", 0) == 0;
    return t.find("G10L2") != std::string::npos || t.find("G28.1") != std::string::npos ||
           t.find("G30.1") != std::string::npos;
}

}  // namespace

GrblEmulator::GrblEmulator(GrblEmulatorOptions options) : options_(options) {
    // The settings are filled before the threads start, because Run may answer "$$" as soon as it
    // runs.
    for (const auto& [n, value] : kDefaultSettings) settings_[n] = value;
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
        throw std::runtime_error("cannot make a pseudo-terminal");
    portPath_ = ::ptsname(master_.load());
    slave_ = ::open(portPath_.c_str(), O_RDWR | O_NOCTTY);
    if (slave_ < 0) throw std::runtime_error("cannot open " + portPath_);
    // The slave side is set raw so the line discipline passes bytes through unchanged and does no
    // echo.
    termios raw{};
    ::tcgetattr(slave_, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave_, TCSANOW, &raw);
    // Both threads use the members set above, so they start last; any earlier failure throws with
    // no thread running.
    reader_ = std::thread([this] { Read(); });
    thread_ = std::thread([this] { Run(); });
}

GrblEmulator::~GrblEmulator() {
    Disconnect();
    // Disconnect closes only the master; the slave stays open until here.
    if (slave_ >= 0) ::close(slave_);
}

// Stops the processing thread first so no reply is written after the master is closed, then the
// reader, then closes the master unless the reader already did. A second call does nothing more:
// no thread is joinable and master_ is -1.
void GrblEmulator::Disconnect() {
    if (thread_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        thread_.join();
    }
    if (reader_.joinable()) {
        {
            std::lock_guard lock(inboxMutex_);
            readerStop_ = true;
        }
        reader_.join();
    }
    if (master_ >= 0) ::close(master_);
    master_ = -1;
}

// The exact line text then answers error:code; Answer checks this map before anything else except
// an empty line.
void GrblEmulator::SetErrorFor(const std::string& line, int code) {
    std::lock_guard lock(mutex_);
    errors_[line] = code;
}

// Resets like the 0x18 byte but from the test's side, and it keeps the overrides and any jog; it
// does nothing once disconnected.
void GrblEmulator::Restart() {
    std::lock_guard lock(mutex_);
    if (master_ < 0) return;
    ++resets_;
    lineBuffer_.clear();
    queue_.clear();
    pending_.clear();
    pendingBytes_ = 0;
    held_ = false;
    stalled_ = false;
    Reply(std::string("\r\n") + kBanner + "\r\n");
}

// Once lines_ holds this many non-empty lines, Run asks the reader to close the port; 0 or less
// never disconnects.
void GrblEmulator::DisconnectAfterLines(int lines) {
    std::lock_guard lock(mutex_);
    disconnectAfter_ = lines;
}

void GrblEmulator::SetStalled(bool stalled) {
    std::lock_guard lock(mutex_);
    // Ending a stall records the release time, so the next line's lineDelay counts from it; Run
    // picks up freed lines within about 5 ms.
    if (stalled_ && !stalled) releasedAt_ = Clock::now();
    stalled_ = stalled;
}

std::vector<std::string> GrblEmulator::Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

std::string GrblEmulator::Received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

int GrblEmulator::StatusReports() const {
    std::lock_guard lock(mutex_);
    return statusReports_;
}

int GrblEmulator::Resets() const {
    std::lock_guard lock(mutex_);
    return resets_;
}

int GrblEmulator::LostBytes() const {
    std::lock_guard lock(mutex_);
    return lostBytes_;
}

int GrblEmulator::PeakBufferBytes() const {
    std::lock_guard lock(mutex_);
    return peakBufferBytes_;
}

std::vector<std::string> GrblEmulator::NotAlone() const {
    std::lock_guard lock(mutex_);
    return notAlone_;
}

// Turnarounds are guarded by inboxMutex_ because the reader thread appends them.
std::vector<std::chrono::nanoseconds> GrblEmulator::Turnarounds() const {
    std::lock_guard lock(inboxMutex_);
    return turnarounds_;
}

bool GrblEmulator::Jogging() const {
    std::lock_guard lock(mutex_);
    // A jog whose end time has passed counts as finished even before SettleJog has moved the
    // position.
    return jogging_ && Clock::now() < jogEnd_;
}

int GrblEmulator::JogCancels() const {
    std::lock_guard lock(mutex_);
    return jogCancels_;
}

std::array<double, 3> GrblEmulator::Position() const {
    std::lock_guard lock(mutex_);
    return Where(Clock::now());
}

// Interpolates linearly between jogFrom_ and jogTo_ over the jog's span: a jog of X from 0 to 10
// lasting 2 s reads 2.5 after 0.5 s. Every caller here holds mutex_.
std::array<double, 3> GrblEmulator::Where(Clock::time_point now) const {
    std::array<double, 3> at{position_[0], position_[1], position_[2]};
    if (!jogging_) return at;
    if (now >= jogEnd_) return jogTo_;
    const double f = std::chrono::duration<double>(now - jogStart_) / (jogEnd_ - jogStart_);
    for (std::size_t i = 0; i < 3; ++i) at[i] = jogFrom_[i] + (jogTo_[i] - jogFrom_[i]) * f;
    return at;
}

// Stores a finished jog's target as the position and clears jogging_; it does nothing while the
// jog still runs.
void GrblEmulator::SettleJog(Clock::time_point now) {
    if (!jogging_ || now < jogEnd_) return;
    for (std::size_t i = 0; i < 3; ++i) position_[i] = jogTo_[i];
    jogging_ = false;
}

// Answers the text after "$J=". The G words set the mode for this jog only. Any other G word, any
// letter but G, F and X to Z, a missing axis or a non-positive feed gives error:16.
std::string GrblEmulator::Jog(const std::string& text) {
    std::vector<Word> words;
    if (!ParseWords(text, words)) return "error:2\r\n";
    const Clock::time_point now = Clock::now();
    SettleJog(now);
    // A jog behind a moving one starts where that one ends.
    std::array<double, 3> from =
        jogging_ ? jogTo_ : std::array<double, 3>{position_[0], position_[1], position_[2]};
    std::array<double, 3> to = from;
    bool relative = relative_, inches = false, axis = false;
    double feed = 0;
    for (const Word& w : words) {
        if (w.letter == 'G') {
            // Rounding value * 10 keeps one decimal: G91 gives 910 and G20 gives 200, while G91.1
            // gives 911 and is refused.
            const int g = static_cast<int>(std::lround(w.value * 10));
            if (g == 910)
                relative = true;
            else if (g == 900 || g == 530)
                relative = false;
            else if (g == 200)
                inches = true;
            else if (g != 210)
                return "error:16\r\n";
        } else if (w.letter == 'F') {
            feed = w.value;
        }
    }
    // Inch values are converted for both the axis targets and the feed, so F10 with G20 runs at
    // 254 per minute.
    const double scale = inches ? 25.4 : 1.0;
    for (const Word& w : words)
        if (w.letter >= 'X' && w.letter <= 'Z') {
            const std::size_t i = static_cast<std::size_t>(w.letter - 'X');
            to[i] = relative ? from[i] + w.value * scale : w.value * scale;
            axis = true;
        } else if (w.letter != 'G' && w.letter != 'F') {
            return "error:16\r\n";
        }
    if (!axis || feed <= 0) return "error:16\r\n";
    // When setting 20 is non-zero, each target must lie in [-travel, 0], with travel from settings
    // 130 to 132 and 1e-9 of slack. With travel 200, X-200.1 and X0.1 both give error:15.
    if (ParseDouble(settings_[20]).value_or(0) != 0)
        for (std::size_t i = 0; i < 3; ++i) {
            const double travel = ParseDouble(settings_[130 + static_cast<int>(i)]).value_or(0);
            if (to[i] > 1e-9 || to[i] < -travel - 1e-9) return "error:15\r\n";
        }
    double distance = 0;
    for (std::size_t i = 0; i < 3; ++i) distance += (to[i] - from[i]) * (to[i] - from[i]);
    distance = std::sqrt(distance);
    // A jog behind a running one starts at that one's end time, so the two run back to back; 10 mm
    // at F600 lasts 10 / 600 * 60 = 1 s.
    const Clock::time_point start = jogging_ ? jogEnd_ : now;
    jogFrom_ = from;
    jogTo_ = to;
    jogStart_ = start;
    jogEnd_ = start + std::chrono::duration_cast<Clock::duration>(
                          std::chrono::duration<double>(distance / (feed * scale) * 60.0));
    if (!jogging_) {
        // The position holds the start until the jog is settled.
        for (std::size_t i = 0; i < 3; ++i) position_[i] = from[i];
    }
    jogging_ = true;
    return "ok\r\n";
}

std::string GrblEmulator::SetSetting(const std::string& line) {
    const std::size_t eq = line.find('=');
    const auto number = ParseInteger(std::string_view(line).substr(1, eq - 1));
    if (!number || !settings_.count(static_cast<int>(*number))) return "error:3\r\n";
    const std::string text(TrimBlanks(std::string_view(line).substr(eq + 1)));
    const auto value = ParseDouble(text);
    if (!value) return "error:2\r\n";
    if (*value < 0) return "error:4\r\n";
    std::string& stored = settings_[static_cast<int>(*number)];
    // Whole-number settings stay whole; the others show three decimals.
    stored =
        stored.find('.') == std::string::npos ? std::to_string(std::lround(*value)) : FormatFixed(*value, 3);
    // Only exactly 1 selects MPos in status reports; any other value selects WPos.
    if (*number == 10) machinePositions_ = *value == 1;
    return "ok\r\n";
}

bool GrblEmulator::Held() const {
    std::lock_guard lock(mutex_);
    return held_;
}

std::chrono::nanoseconds GrblEmulator::WireTime(std::size_t bytes) const {
    // Ten bits a character: start bit, eight data bits, stop bit.
    if (options_.baud <= 0) return {};
    // 20 bytes at 115200 baud take 20 * 10^10 / 115200 = 1736111 ns. A baud of 0 or less adds no
    // delay.
    return std::chrono::nanoseconds(static_cast<long long>(bytes) * 10'000'000'000LL / options_.baud);
}

// Polls every 5 ms so stop and close requests are seen without input. The first read after an
// answer that holds anything besides ?, !, ~ and 0x18 records the sender's turnaround.
void GrblEmulator::Read() {
    char buffer[4096];
    for (;;) {
        {
            std::lock_guard lock(inboxMutex_);
            if (readerStop_) return;
            if (closeRequested_) {
                // The cable pull: the controller's side goes away.
                ::close(master_);
                master_ = -1;
                return;
            }
        }
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, 5) <= 0 || !(p.revents & POLLIN)) continue;
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) continue;
        const Clock::time_point now = Clock::now();
        std::lock_guard lock(inboxMutex_);
        if (answered_ && std::string_view(buffer, static_cast<std::size_t>(n)).find_first_not_of("?!~\x18") !=
                             std::string_view::npos) {
            turnarounds_.push_back(now - answeredAt_);
            answered_ = false;
        }
        // Each byte is in once the wire has carried it.
        for (ssize_t i = 0; i < n; ++i) {
            // inFree_ carries over between reads, so 10 bytes read at once at 115200 baud are
            // spread over about 868 us.
            inFree_ = std::max(now, inFree_) + WireTime(1);
            inbox_.push_back({buffer[i], inFree_});
        }
        inboxReady_.notify_one();
    }
}

void GrblEmulator::Run() {
    // Sleeps end on time rather than up to 50 us late (Linux's default slack).
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    for (;;) {
        std::deque<Arrival> bytes;
        {
            std::unique_lock lock(inboxMutex_);
            inboxReady_.wait_for(lock, std::chrono::milliseconds(5), [this] { return !inbox_.empty(); });
            // Swapping out the whole deque keeps inboxMutex_ held only briefly, so the reader
            // never waits on byte handling.
            bytes.swap(inbox_);
        }
        // mutex_ stays held through the per-byte sleeps, so getters wait until the batch is done.
        std::lock_guard lock(mutex_);
        if (stop_) return;
        ProcessQueue();  // a resume or an end of stall may have freed lines
        for (const Arrival& a : bytes) {
            // Only bytes that make the controller act need the wait: one
            // sleep a line keeps the timer's overshoot out of the figures.
            if (options_.baud > 0 && a.byte != '\0' && std::strchr("\r\n?!~\x18", a.byte))
                std::this_thread::sleep_until(a.at);
            HandleByte(a.byte, a.at);
            // The cable goes at once: the bytes behind are never read.
            if (disconnectAfter_ > 0 && static_cast<int>(lines_.size()) >= disconnectAfter_) {
                // closeRequested_ belongs to inboxMutex_ because the reader acts on it; taking it
                // inside mutex_ keeps the same lock order as ProcessQueue.
                std::lock_guard inboxLock(inboxMutex_);
                closeRequested_ = true;
                return;
            }
        }
    }
}

// Reports whether byte c, arriving at time at, fits in the modelled buffer; a byte that does not
// fit is counted lost and false is returned. Held bytes are the lines still in processing, the
// queued lines with their line ends, and the partial line only while the parser is busy. With
// inputBuffer 128 and 127 bytes held, the next byte is lost.
bool GrblEmulator::Store(char c, Clock::time_point at) {
    // The LF of a CR LF pair is noise; anything else is a line sent too soon.
    if (at < eepromUntil_ && c != '\r' && c != '\n' && (notAlone_.empty() || notAlone_.back() != eepromLine_))
        notAlone_.push_back(eepromLine_);
    // With no buffer size set nothing is ever lost, though the EEPROM check above still runs.
    if (options_.inputBuffer <= 0) return true;
    // Lines answered by the time this byte arrives have left the buffer.
    while (!pending_.empty() && pending_.front().doneAt <= at) {
        pendingBytes_ -= pending_.front().bytes;
        pending_.pop_front();
    }
    int held = pendingBytes_;
    for (const std::string& line : queue_) held += static_cast<int>(line.size()) + 1;
    // An idle parser takes the bytes of a line as they come, into a line
    // buffer of its own; a busy one leaves them in the input buffer.
    if (held > 0)
        held += static_cast<int>(lineBuffer_.size());
    else if (c != '\r' && c != '\n')
        return true;
    // A ring buffer of N bytes holds N - 1.
    if (held + 1 > options_.inputBuffer - 1) {
        ++lostBytes_;
        return false;
    }
    peakBufferBytes_ = std::max(peakBufferBytes_, held + 1);
    return true;
}

// Real-time bytes act at once and skip the buffer. '?' answers with a status report, '!' holds,
// '~' resumes and runs the queue, and 0x18 clears the buffers, hold and overrides and stops any
// jog. Other bytes at 0x80 or above cancel a jog or change overrides; the rest go through Store,
// and a CR or LF queues the line.
void GrblEmulator::HandleByte(char c, Clock::time_point at) {
    // Every byte is recorded, even one that Store then drops as lost.
    received_ += c;
    switch (c) {
        case '?':
            ++statusReports_;
            Reply(StatusReport());
            return;
        case '!':
            held_ = true;
            return;
        case '~':
            held_ = false;
            releasedAt_ = Clock::now();
            ProcessQueue();
            return;
        case '\x18':
            ++resets_;
            lineBuffer_.clear();
            queue_.clear();
            pending_.clear();
            pendingBytes_ = 0;
            held_ = false;
            overrides_ = {100, 100, 100};
            // A jog cut short by a reset keeps the point it had reached rather than its target.
            if (jogging_) {
                const auto stop = Where(Clock::now());
                for (std::size_t i = 0; i < 3; ++i) position_[i] = stop[i];
                jogging_ = false;
            }
            Reply(std::string("\r\n") + kBanner + "\r\n");
            return;
        default:
            break;
    }
    if (static_cast<unsigned char>(c) >= 0x80) {  // real-time commands of GRBL 1.1
        if (static_cast<unsigned char>(c) == 0x85) {
            const Clock::time_point now = Clock::now();
            // Settling first means a jog that had already ended is not counted as cancelled.
            SettleJog(now);
            if (jogging_) {
                const auto stop = Where(now);
                for (std::size_t i = 0; i < 3; ++i) position_[i] = stop[i];
                jogging_ = false;
                ++jogCancels_;
            }
            return;
        }
        OverrideByte(static_cast<unsigned char>(c));
        return;
    }
    if (!Store(c, at)) return;
    if (c == '\r' || c == '\n') {
        // An EEPROM-writing line that ends while earlier lines are still buffered or in processing
        // goes into notAlone_.
        if (WritesEeprom(lineBuffer_)) {
            int before = pendingBytes_;
            for (const std::string& line : queue_) before += static_cast<int>(line.size()) + 1;
            if (before > 0) notAlone_.push_back(lineBuffer_);
        }
        lastArrival_ = at;
        // CR and LF each end a line, so a CR LF pair queues an empty line, which gets ok but stays
        // out of lines_.
        queue_.push_back(std::exchange(lineBuffer_, {}));
        ProcessQueue();
    } else {
        lineBuffer_ += c;
    }
}

// Answers queued lines in order until the queue empties or a hold or stall stops it; the caller
// holds mutex_. Each line keeps its bytes in pending_ until busyUntil_, which is what frees room
// in Store. With lineDelay 1 ms, two lines ending together finish 1 ms and 2 ms later.
void GrblEmulator::ProcessQueue() {
    while (!held_ && !stalled_ && !queue_.empty()) {
        const std::string line = queue_.front();
        queue_.pop_front();
        if (!line.empty()) lines_.push_back(line);
        // Lines are parsed one after the other, each taking lineDelay, from
        // when its line end arrived, the one before was done, or a hold or
        // stall ended. Sending the answer does not hold up the parser: the
        // board's transmitter works on its own.
        busyUntil_ = std::max({busyUntil_, lastArrival_, releasedAt_}) + options_.lineDelay;
        pending_.push_back({busyUntil_, static_cast<int>(line.size()) + 1});
        pendingBytes_ += static_cast<int>(line.size()) + 1;
        if (WritesEeprom(line)) {
            eepromLine_ = line;
            eepromUntil_ = busyUntil_;
        }
        // Reply blocks this thread until the answer is out, but busyUntil_ for the next line does
        // not depend on it.
        Reply(Answer(line), busyUntil_);
        std::lock_guard lock(inboxMutex_);
        answered_ = true;
        // answeredAt_ is taken after the write, so a turnaround measures only the sender's
        // reaction.
        answeredAt_ = Clock::now();
    }
}

// Configured errors come first, then the '$' commands, where "$n=v" sets a setting and other
// unknown '$' lines get ok, then G-code words. G90 and G91 set the distance mode kept for later
// lines and jogs, and X, Y and Z move the stored position at once.
std::string GrblEmulator::Answer(const std::string& line) {
    if (line.empty()) return "ok\r\n";
    if (auto it = errors_.find(line); it != errors_.end())
        return "error:" + std::to_string(it->second) + "\r\n";
    if (line == "$$") {
        std::string listing;
        for (const auto& [n, value] : settings_) listing += "$" + std::to_string(n) + "=" + value + "\r\n";
        return listing + "ok\r\n";
    }
    if (line.rfind("$J=", 0) == 0) return Jog(line.substr(3));
    if (line == "$#")
        return "[G54:0.000,0.000,0.000]\r\n[G55:0.000,0.000,0.000]\r\n[G28:0.000,0.000,0.000]\r\n"
               "[TLO:0.000]\r\n[PRB:0.000,0.000,0.000:0]\r\nok\r\n";
    if (line == "$G") return "[GC:G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S0]\r\nok\r\n";
    if (line == "$C") {
        checkMode_ = !checkMode_;
        return std::string(checkMode_ ? "[MSG:Enabled]" : "[MSG:Disabled]") + "\r\nok\r\n";
    }
    if (line.size() > 1 && line[0] == '$' && std::isdigit(static_cast<unsigned char>(line[1])) &&
        line.find('=') != std::string::npos)
        return SetSetting(line);
    if (line[0] == '$') return "ok\r\n";
    std::vector<Word> words;
    if (!ParseWords(line, words)) return "error:2\r\n";
    bool zeroing = false;
    for (const Word& w : words) {
        if (w.letter == 'G') {
            // The value is truncated, so G91.1 counts as 91.
            const int g = static_cast<int>(w.value);
            if (g == 90)
                relative_ = false;
            else if (g == 91)
                relative_ = true;
            else if (g == 10)
                zeroing = true;
            else if (g > 4 && g != 17 && g != 20 && g != 21 && (g < 54 || g > 59) && g != 94)
                return "error:20\r\n";
        } else if (w.letter >= 'X' && w.letter <= 'Z') {
            // Words act in order, so an axis word before G91 on the same line uses the mode in
            // force before it; after G10 the value is set absolutely.
            double& axis = position_[w.letter - 'X'];
            axis = zeroing ? w.value : relative_ ? axis + w.value : w.value;
        } else if (!std::strchr("FSMTNLP", w.letter)) {
            return "error:20\r\n";
        }
    }
    return "ok\r\n";
}

// Changes the feed, rapid and spindle percents, with steps clamped to 10 to 200: a feed of 195
// stepped by 10 becomes 200. An unlisted byte changes nothing and marks no change.
void GrblEmulator::OverrideByte(unsigned char c) {
    auto step = [](int& value, int delta) { value = std::clamp(value + delta, 10, 200); };
    int& feed = overrides_[0];
    int& rapid = overrides_[1];
    int& spindle = overrides_[2];
    switch (c) {
        case 0x90:
            feed = 100;
            break;
        case 0x91:
            step(feed, 10);
            break;
        case 0x92:
            step(feed, -10);
            break;
        case 0x93:
            step(feed, 1);
            break;
        case 0x94:
            step(feed, -1);
            break;
        case 0x95:
            rapid = 100;
            break;
        case 0x96:
            rapid = 50;
            break;
        case 0x97:
            rapid = 25;
            break;
        case 0x99:
            spindle = 100;
            break;
        case 0x9A:
            step(spindle, 10);
            break;
        case 0x9B:
            step(spindle, -10);
            break;
        case 0x9C:
            step(spindle, 1);
            break;
        case 0x9D:
            step(spindle, -1);
            break;
        default:
            return;
    }
    overridesChanged_ = true;
}

std::array<int, 3> GrblEmulator::Overrides() const {
    std::lock_guard lock(mutex_);
    return overrides_;
}

// State is Hold before Jog before Idle, the position includes jog progress, and FS is always 0,0.
// The exchange clears the flag, so Ov appears only in the first report after an override change.
std::string GrblEmulator::StatusReport() {
    const Clock::time_point now = Clock::now();
    SettleJog(now);
    std::string report = held_ ? "<Hold:0|" : jogging_ ? "<Jog|" : "<Idle|";
    report += machinePositions_ ? "MPos:" : "WPos:";
    const auto at = Where(now);
    for (std::size_t i = 0; i < 3; ++i) report += (i ? "," : "") + FormatFixed(at[i], 3);
    report += "|FS:0,0";
    if (std::exchange(overridesChanged_, false))
        report += "|Ov:" + std::to_string(overrides_[0]) + "," + std::to_string(overrides_[1]) + "," +
                  std::to_string(overrides_[2]);
    return report + ">\r\n";
}

// Sends once the text's wire time has passed after the latest of readyAt, the end of the previous
// reply and now, so replies never overlap; a failed write abandons the rest.
void GrblEmulator::Reply(const std::string& text, Clock::time_point readyAt) {
    // The reader sees the reply once its last byte is through the wire.
    outFree_ = std::max({readyAt, outFree_, Clock::now()}) + WireTime(text.size());
    std::this_thread::sleep_until(outFree_);
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(master_, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace vornik::test

#include "grbl_emulator.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "config/number_format.h"

namespace vornik::test {

namespace {

using Clock = std::chrono::steady_clock;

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
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
        throw std::runtime_error("cannot make a pseudo-terminal");
    portPath_ = ::ptsname(master_.load());
    slave_ = ::open(portPath_.c_str(), O_RDWR | O_NOCTTY);
    if (slave_ < 0) throw std::runtime_error("cannot open " + portPath_);
    termios raw{};
    ::tcgetattr(slave_, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave_, TCSANOW, &raw);
    reader_ = std::thread([this] { Read(); });
    thread_ = std::thread([this] { Run(); });
}

GrblEmulator::~GrblEmulator() {
    Disconnect();
    if (slave_ >= 0) ::close(slave_);
}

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

void GrblEmulator::SetErrorFor(const std::string& line, int code) {
    std::lock_guard lock(mutex_);
    errors_[line] = code;
}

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

void GrblEmulator::DisconnectAfterLines(int lines) {
    std::lock_guard lock(mutex_);
    disconnectAfter_ = lines;
}

void GrblEmulator::SetStalled(bool stalled) {
    std::lock_guard lock(mutex_);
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

std::vector<std::chrono::nanoseconds> GrblEmulator::Turnarounds() const {
    std::lock_guard lock(inboxMutex_);
    return turnarounds_;
}

bool GrblEmulator::Held() const {
    std::lock_guard lock(mutex_);
    return held_;
}

std::chrono::nanoseconds GrblEmulator::WireTime(std::size_t bytes) const {
    // Ten bits a character: start bit, eight data bits, stop bit.
    if (options_.baud <= 0) return {};
    return std::chrono::nanoseconds(static_cast<long long>(bytes) * 10'000'000'000LL / options_.baud);
}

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
            bytes.swap(inbox_);
        }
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
                std::lock_guard inboxLock(inboxMutex_);
                closeRequested_ = true;
                return;
            }
        }
    }
}

bool GrblEmulator::Store(char c, Clock::time_point at) {
    // The LF of a CR LF pair is noise; anything else is a line sent too soon.
    if (at < eepromUntil_ && c != '\r' && c != '\n' && (notAlone_.empty() || notAlone_.back() != eepromLine_))
        notAlone_.push_back(eepromLine_);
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

void GrblEmulator::HandleByte(char c, Clock::time_point at) {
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
            Reply(std::string("\r\n") + kBanner + "\r\n");
            return;
        default:
            break;
    }
    if (static_cast<unsigned char>(c) >= 0x80) {  // real-time commands of GRBL 1.1
        OverrideByte(static_cast<unsigned char>(c));
        return;
    }
    if (!Store(c, at)) return;
    if (c == '\r' || c == '\n') {
        if (WritesEeprom(lineBuffer_)) {
            int before = pendingBytes_;
            for (const std::string& line : queue_) before += static_cast<int>(line.size()) + 1;
            if (before > 0) notAlone_.push_back(lineBuffer_);
        }
        lastArrival_ = at;
        queue_.push_back(std::exchange(lineBuffer_, {}));
        ProcessQueue();
    } else {
        lineBuffer_ += c;
    }
}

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
        Reply(Answer(line), busyUntil_);
        std::lock_guard lock(inboxMutex_);
        answered_ = true;
        answeredAt_ = Clock::now();
    }
}

std::string GrblEmulator::Answer(const std::string& line) {
    if (line.empty()) return "ok\r\n";
    if (auto it = errors_.find(line); it != errors_.end())
        return "error:" + std::to_string(it->second) + "\r\n";
    if (line == "$$") return "$0=10\r\n$1=25\r\n$10=2\r\n$110=500.000\r\nok\r\n";
    if (line == "$#")
        return "[G54:0.000,0.000,0.000]\r\n[G55:0.000,0.000,0.000]\r\n[G28:0.000,0.000,0.000]\r\n"
               "[TLO:0.000]\r\n[PRB:0.000,0.000,0.000:0]\r\nok\r\n";
    if (line == "$G") return "[GC:G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S0]\r\nok\r\n";
    if (line == "$C") {
        checkMode_ = !checkMode_;
        return std::string(checkMode_ ? "[MSG:Enabled]" : "[MSG:Disabled]") + "\r\nok\r\n";
    }
    if (line.rfind("$10=", 0) == 0) {
        machinePositions_ = line == "$10=1";
        return "ok\r\n";
    }
    if (line[0] == '$') return "ok\r\n";
    std::vector<Word> words;
    if (!ParseWords(line, words)) return "error:2\r\n";
    bool zeroing = false;
    for (const Word& w : words) {
        if (w.letter == 'G') {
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
            double& axis = position_[w.letter - 'X'];
            axis = zeroing ? w.value : relative_ ? axis + w.value : w.value;
        } else if (!std::strchr("FSMTNLP", w.letter)) {
            return "error:20\r\n";
        }
    }
    return "ok\r\n";
}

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

std::string GrblEmulator::StatusReport() {
    std::string report = held_ ? "<Hold:0|" : "<Idle|";
    report += machinePositions_ ? "MPos:" : "WPos:";
    for (int i = 0; i < 3; ++i) report += (i ? "," : "") + FormatFixed(position_[i], 3);
    report += "|FS:0,0";
    if (std::exchange(overridesChanged_, false))
        report += "|Ov:" + std::to_string(overrides_[0]) + "," + std::to_string(overrides_[1]) + "," +
                  std::to_string(overrides_[2]);
    return report + ">\r\n";
}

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

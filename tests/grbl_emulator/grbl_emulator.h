#pragma once
// A GRBL 1.1 controller in miniature, on the master side of a pseudo-terminal
// whose slave path a serial port can open. It speaks the line protocol the
// link relies on:
//   - every line, ended by CR or by LF, is answered "ok" or "error:N" (so
//     "text\r\n" gets two answers, as on the real firmware);
//   - "?" gets "<Idle|WPos:x,y,z|FS:0,0>" ("<Hold:0|..." while held), "!"
//     holds (lines wait unanswered), "~" resumes, Ctrl-X resets and prints the
//     welcome banner;
//   - "$$", "$#", "$G", "$C", "$10=n" and simple G0/G1/G10 L20 moves;
//   - "$$" lists GRBL 1.1's settings with their default values, "$n=v"
//     changes a listed one (error:3 for another number);
//   - "$J=" jogs (G91 relative or G53 machine coordinates, G20/G21, F
//     required) move in time at their feed, reported as state "Jog", refused
//     with error:15 beyond the soft limits when "$20=1" ([-$13x, 0] per axis),
//     and the jog-cancel byte 0x85 stops one where it is;
//   - the override bytes 0x90 .. 0x9D, within GRBL's limits; the next status
//     report after a change carries "Ov:feed,rapid,spindle".
// It can pace its reading and writing at a baud rate (a pseudo-terminal has
// none), spend a processing time on every line, stall (hold its answers), and
// vanish like a pulled cable.
//
// Like the real board it has a 128-byte serial input buffer (127 usable): a
// line's bytes stay in it from their arrival on the wire until the line has
// been parsed and answered, and a byte that arrives while the buffer is full
// is lost, as a UART drops it. Only while nothing is in the buffer does the
// parser take a line's bytes as they come. Real-time bytes ("?", "!", "~", Ctrl-X and
// 0x80 and above) are taken on arrival and never stored. A line that makes
// the real board write its EEPROM ("$n=", "$N", "$I=", "$RST=", G10 L2/L20,
// G28.1, G30.1) must be alone in the buffer until it is answered, because
// the board reads nothing while it writes; the emulator notes every such
// line that was not (NotAlone).
//
// One thread reads the terminal and stamps every byte with the time it came
// off the wire; another plays the controller, so a line being parsed never
// delays the stamping of the bytes behind it.
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vornik::test {

struct GrblEmulatorOptions {
    int baud = 0;                            // 0: no pacing
    std::chrono::microseconds lineDelay{0};  // processing time of one line
    int inputBuffer = 128;                   // serial input buffer; 0: unlimited
};

class GrblEmulator {
public:
    static constexpr char kBanner[] = "Grbl 1.1h ['$' for help]";

    // Throws std::runtime_error when no pseudo-terminal can be made.
    explicit GrblEmulator(GrblEmulatorOptions options = {});
    ~GrblEmulator();
    GrblEmulator(const GrblEmulator&) = delete;
    GrblEmulator& operator=(const GrblEmulator&) = delete;

    // The device path to open, e.g. "/dev/pts/7".
    const std::string& PortPath() const { return portPath_; }

    // Answers "error:code" to this exact line.
    void SetErrorFor(const std::string& line, int code);
    // While stalled, lines are received but not answered.
    void SetStalled(bool stalled);
    // The cable pull: the controller's side of the terminal goes away.
    void Disconnect();
    // The controller restarts by itself (power dip, watchdog): it forgets
    // the lines it has not answered and prints the welcome banner.
    void Restart();
    // The cable pull from the emulator's own thread, once it has received
    // this many non-empty lines (for callers that cannot act while a command
    // runs its own event loop).
    void DisconnectAfterLines(int lines);

    // What the controller has seen and done so far.
    std::vector<std::string> Lines() const;  // non-empty lines, in order
    std::string Received() const;            // every byte
    int StatusReports() const;
    int Resets() const;
    // Bytes lost because the input buffer was full when they arrived.
    int LostBytes() const;
    // The most bytes the input buffer held at any time.
    int PeakBufferBytes() const;
    // EEPROM-writing lines that shared the input buffer with other bytes:
    // behind a line not yet answered, or followed before their answer.
    std::vector<std::string> NotAlone() const;
    bool Held() const;
    // A jog is moving; jogs cancelled by 0x85 so far.
    bool Jogging() const;
    int JogCancels() const;
    // The position now (mid-jog: where the jog has got to).
    std::array<double, 3> Position() const;
    // Feed, rapid and spindle override in percent.
    std::array<int, 3> Overrides() const;
    // For each "ok" or "error" answer that was followed by another line: the
    // time from writing the answer to reading the first byte of that line,
    // i.e. how long the sender took to react (plus the terminal's latency).
    std::vector<std::chrono::nanoseconds> Turnarounds() const;

private:
    struct Arrival {
        char byte;
        std::chrono::steady_clock::time_point at;
    };
    struct PendingLine {
        std::chrono::steady_clock::time_point doneAt;
        int bytes;
    };

    void Read();
    void Run();
    void HandleByte(char c, std::chrono::steady_clock::time_point at);
    // Whether byte c arriving at `at` finds room in the input buffer.
    bool Store(char c, std::chrono::steady_clock::time_point at);
    void ProcessQueue();
    std::string Answer(const std::string& line);
    std::string StatusReport();
    void OverrideByte(unsigned char c);
    void Reply(const std::string& text, std::chrono::steady_clock::time_point readyAt = {});
    std::chrono::nanoseconds WireTime(std::size_t bytes) const;

    GrblEmulatorOptions options_;
    std::atomic<int> master_{-1};  // closed by the reading thread on a cable pull
    int slave_ = -1;               // held open so the master never sees a hang-up before the port opens
    std::string portPath_;
    std::thread thread_;
    std::thread reader_;
    bool stop_ = false;

    // Shared by the reading thread and the controller's.
    mutable std::mutex inboxMutex_;
    std::condition_variable inboxReady_;
    std::deque<Arrival> inbox_;
    bool readerStop_ = false;
    bool closeRequested_ = false;
    bool answered_ = false;  // an answer was written and no line has started since
    std::chrono::steady_clock::time_point answeredAt_{};
    std::vector<std::chrono::nanoseconds> turnarounds_;
    std::chrono::steady_clock::time_point inFree_{};  // when the wire towards the controller is free

    mutable std::mutex mutex_;
    std::map<std::string, int> errors_;
    std::vector<std::string> lines_;
    std::string received_;
    std::string lineBuffer_;
    std::deque<std::string> queue_;    // lines waiting while held or stalled
    std::deque<PendingLine> pending_;  // parsed lines still holding their bytes
    int pendingBytes_ = 0;
    int lostBytes_ = 0;
    int peakBufferBytes_ = 0;
    std::vector<std::string> notAlone_;
    std::string eepromLine_;  // the EEPROM-writing line being parsed
    std::chrono::steady_clock::time_point eepromUntil_{};
    int statusReports_ = 0;
    int resets_ = 0;
    int disconnectAfter_ = 0;
    bool held_ = false;
    bool stalled_ = false;
    bool checkMode_ = false;
    std::array<int, 3> overrides_{100, 100, 100};
    std::map<int, std::string> settings_;
    bool jogging_ = false;
    int jogCancels_ = 0;
    std::array<double, 3> jogFrom_{}, jogTo_{};
    std::chrono::steady_clock::time_point jogStart_{}, jogEnd_{};
    // Ends a jog whose time is up; the position now.
    std::array<double, 3> Where(std::chrono::steady_clock::time_point now) const;
    void SettleJog(std::chrono::steady_clock::time_point now);
    std::string Jog(const std::string& words);
    std::string SetSetting(const std::string& line);
    bool overridesChanged_ = false;
    bool machinePositions_ = false;
    bool relative_ = false;
    double position_[3] = {0, 0, 0};
    // When the wire from the controller is free again, and when the parser is.
    std::chrono::steady_clock::time_point outFree_{}, busyUntil_{};
    std::chrono::steady_clock::time_point lastArrival_{}, releasedAt_{};
};

}  // namespace vornik::test

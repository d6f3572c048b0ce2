/*
 * Runs the stream and grbl subcommands over a serial port. A Session owns the serial transport, a
 * Qt ticker that drives the link's Tick, and the TGRBLCnc link. It receives the link's callbacks
 * as its display, keeping the first error reply, the line counter, the stream result and whether
 * the port was lost. Each entry point opens a Session, which waits for the controller to go idle.
 * It then starts work on the link and pumps Qt events through RunUntil until a condition is met,
 * the port is lost or a timeout passes. Results become printed lines or a UserError.
 */
#include "cli/serial_link.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "config/number_format.h"
#include "machine/grbl_cnc.h"
#include "machine/serial_ports.h"
#include "platform/qt_ticker.h"
#include "platform/serial_transport.h"

namespace vornik::cli {

namespace {

using Clock = std::chrono::steady_clock;

// How long a controller may take to answer the opening text or a command
// before the subcommand gives up. Streamed lines have no limit: a dwell or a
// long move is answered only when it is done.
constexpr std::chrono::seconds kAnswerTimeout{10};

// A QCoreApplication for the subcommand's lifetime, unless the process has one.
class EventLoopApp {
public:
    // Processing Qt events needs a QCoreApplication, so one is made only when none exists. Its
    // argc and argv are static because QCoreApplication requires them to stay valid for its whole
    // lifetime.
    EventLoopApp() {
        if (QCoreApplication::instance()) return;
        static int argc = 1;
        static char name[] = "vornik-cli";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QCoreApplication>(argc, argv);
    }

private:
    std::unique_ptr<QCoreApplication> app_;
};

// The link on a serial port, and what it reports, for one subcommand.
class Session : public IGrblDisplay {
public:
    explicit Session(CliEnv& env) : env_(env) {}
    ~Session() override { link_.Close(); }

    TGRBLCnc& Link() { return link_; }

    void Open(const std::string& port, int baud) {
        port_ = port;
        // When a permission failure comes with a group reported by CheckPortAccess, the message
        // names that group. Any other failure uses the link's own error text.
        if (const TLinkError error = link_.Open({port, baud}); error != TLinkError::None) {
            const TPortAccess access = CheckPortAccess(port);
            if (error == TLinkError::PermissionDenied && access.denied)
                throw UserError("cannot open port " + port +
                                ": permission denied (add your user to the group " + access.group +
                                ", then log in again)");
            throw UserError(LinkErrorText(error, port));
        }
        // Opening succeeds only once the link reports idle within kAnswerTimeout. A port lost
        // during the wait reports the loss instead of the silence.
        if (!RunUntil([this] { return link_.Idle(); }, kAnswerTimeout))
            throw UserError(lost_ ? LostText() : "no answer from the controller on " + port);
    }

    // Serves events until done() holds, the port is lost or the timeout (if
    // any) passes; returns done().
    bool RunUntil(const std::function<bool()>& done, std::optional<Clock::duration> timeout = {}) {
        // Without a timeout the deadline is the clock's maximum, so only done() or a lost link
        // ends the loop.
        const Clock::time_point deadline = timeout ? Clock::now() + *timeout : Clock::time_point::max();
        // The status poll wakes the loop at least every 250 ms while connected.
        while (!done() && link_.Connected() && Clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // The result is done() itself, so a condition met on the last event counts as success even
        // if the loop stopped for another reason.
        return done();
    }

    std::string LostText() const { return LinkErrorText(TLinkError::Lost, port_); }
    bool Lost() const { return lost_; }

    // grbl: the replies to print, and whether a status report was asked for.
    bool printReplies = false;
    bool awaitingStatus = false;
    // stream: the progress counter, at most once a second.
    bool showProgress = false;
    std::optional<TStreamResult> finished;
    int repeat = 1;

    // The first error reply since it was cleared.
    std::optional<std::string> errorReply;

    void ReplyReceived(const std::string& line, TReplyKind kind) override {
        // Only the first error is kept until the caller resets errorReply, so a later error cannot
        // hide the one that refused a command.
        if (kind == TReplyKind::Error && !errorReply) errorReply = line;
        if (!printReplies) return;
        if (kind == TReplyKind::Status) {
            // Status reports come from the periodic poll and from a user's '?'. Only the awaited
            // one is printed, and printing it clears the flag that GrblOverSerial waits on.
            if (!awaitingStatus) return;  // the poll's, not the user's
            awaitingStatus = false;
        }
        env_.out << WithMeaning(line) << "\n";
    }
    void LineCounterChanged(const std::string& text) override {
        counter_ = text;
        // The counter is always recorded, but it is printed at most once a second and only while
        // showProgress is set.
        if (!showProgress || Clock::now() < nextProgress_) return;
        nextProgress_ = Clock::now() + std::chrono::seconds(1);
        env_.out << text << "\n" << std::flush;
    }
    void StreamErrorReply(int line, int pass, const std::string& reply) override {
        env_.out << "line " << line;
        if (repeat > 1) env_.out << " (pass " << pass << ")";
        env_.out << ": " << WithMeaning(reply) << "\n";
    }
    void StreamFinished(const TStreamResult& result) override { finished = result; }
    void LinkLost(TLinkError) override { lost_ = true; }

    const std::string& Counter() const { return counter_; }

private:
    CliEnv& env_;
    EventLoopApp app_;
    TSerialTransport transport_;
    // link_ takes transport_, ticker_ and this as its display, so those members are declared
    // before it and built first.
    TQtTicker ticker_{[this] { link_.Tick(); }};
    TGRBLCnc link_{transport_, ticker_, {}, this};
    std::string port_;
    std::string counter_;
    Clock::time_point nextProgress_{};
    bool lost_ = false;
};

// For example, Count(1, "line", "lines") gives "1 line" and Count(3, ...) gives "3 lines".
std::string Count(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string EndText(TStreamEnd end, const Session& session) {
    switch (end) {
        case TStreamEnd::Lost:
            return session.LostText();
        case TStreamEnd::ControllerReset:
            return "the controller restarted";
        case TStreamEnd::FileError:
            return "the file could not be read to its end";
        case TStreamEnd::Stopped:
            return "the port was closed";
        case TStreamEnd::Aborted:
            return "aborted";
        case TStreamEnd::LineTooLong:
            return "line is longer than the controller's input buffer";
        case TStreamEnd::Completed:
            break;
    }
    return {};
}

}  // namespace

int StreamOverSerial(const StreamRequest& request, CliEnv& env) {
    Session session(env);
    session.repeat = request.repeat;
    session.Open(request.port, request.baud);
    TGRBLCnc& link = session.Link();
    // The file, its line count, the mode and the start line are set on the link before StartStream
    // begins the stream.
    link.SetFileName(request.file);
    link.CountLines();
    link.SetStreamMode(request.mode);
    link.SetStartLine(request.fromLine);
    const Clock::time_point start = Clock::now();
    // Progress lines are printed only from here on, not while Open waits.
    session.showProgress = true;
    if (!link.StartStream(request.repeat)) throw UserError("cannot read " + request.file.string());
    session.RunUntil([&] { return !link.Streaming(); });
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // If streaming stopped without StreamFinished being called, the run is reported as lost, with
    // the link's own count of lines sent.
    const TStreamResult result =
        session.finished.value_or(TStreamResult{TStreamEnd::Lost, link.SentCount(), 0});
    env.out << session.Counter() << "\n";
    env.out << "Sent " << Count(result.sent, "line", "lines") << ", "
            << Count(result.errors, "error reply", "error replies") << ", " << FormatFixed(seconds, 2)
            << " s, " << FormatFixed(seconds > 0 ? result.sent / seconds : 0.0, 1) << " lines/s\n";
    if (result.end == TStreamEnd::LineTooLong)
        throw UserError("line " + std::to_string(result.line) + " of " + request.file.string() +
                        " is longer than the controller's input buffer (" +
                        std::to_string(link.InputBufferBytes()) + " bytes): nothing was sent");
    if (result.end != TStreamEnd::Completed) {
        // Where the job can go on from: the last line the controller
        // answered, not the last one sent.
        std::string acknowledged = "no line was acknowledged";
        if (result.acknowledged > 0) {
            acknowledged = "the last acknowledged line is " + std::to_string(result.acknowledged);
            if (request.repeat > 1) acknowledged += " (pass " + std::to_string(result.acknowledgedPass) + ")";
        }
        throw UserError("the stream was cut after " + Count(result.sent, "line", "lines") + ": " +
                        EndText(result.end, session) + "; " + acknowledged);
    }
    return 0;
}

int GrblOverSerial(const GrblRequest& request, CliEnv& env) {
    Session session(env);
    session.Open(request.port, request.baud);
    TGRBLCnc& link = session.Link();
    session.printReplies = true;
    for (const std::string& text : request.texts) {
        bool answered = true;
        // '?', '!' and '~' are sent as real-time characters. '?' waits for the status reply it
        // asks for. Pause and resume expect no answer, so answered stays true.
        if (text == "?") {
            session.awaitingStatus = true;
            link.RequestStatus();
            answered = session.RunUntil([&] { return !session.awaitingStatus; }, kAnswerTimeout);
        } else if (text == "!") {
            link.Pause();
        } else if (text == "~") {
            link.Resume();
        } else {
            // Cleared before each command so that errorReply holds only this command's answer.
            session.errorReply.reset();
            link.SendCommandLine(text);
            answered = session.RunUntil([&] { return link.Idle(); }, kAnswerTimeout);
        }
        if (session.Lost()) throw UserError(session.LostText());
        if (!answered) throw UserError("no answer from the controller to \"" + text + "\"");
        // With stopAtError, the first refused command ends the run. The note about earlier
        // settings is added unless the refused text is the first one, judged by comparing
        // addresses with texts.front().
        if (request.stopAtError && session.errorReply)
            throw UserError(
                "the controller refused " + text + ": " + WithMeaning(*session.errorReply) +
                (&text == &request.texts.front() ? std::string() : "; the settings before it were written"));
    }
    return 0;
}

}  // namespace vornik::cli

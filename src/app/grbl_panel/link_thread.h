#pragma once
// TGrblLinkThread: the GRBL link, its serial transport and its status timer
// on a thread of their own.
//
// Why a thread: send-and-wait streaming sends the next line the moment the
// answer to the previous one arrives, so every delay between the port's
// "data ready" and our write is lost machine time, and the 250 ms status poll
// must not stop. On the GUI thread both wait behind whatever the window is
// doing (painting a large drawing, filling a tree, a slow dialog). An
// event-driven QSocketNotifier path on the GUI thread would still queue
// behind that work; a thread whose only job is the port never does. The
// engine stays single-threaded: every call of the link runs on this thread
// (Post, Call), and what the link shows is gathered under a lock and handed
// to the GUI thread in batches (Take), at most one notification pending, so a
// fast stream cannot flood the window with events either.
#include <QObject>
#include <QThread>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "machine/grbl_cnc.h"

namespace vornik {

// What the link showed since the panel last looked.
struct TLinkNews {
    bool connected = false;
    // Discrete happenings, in order: the port was lost, a stream ended.
    std::vector<std::variant<TLinkError, TStreamResult>> events;
    std::optional<TGrblStatus> status;   // the newest status shown
    std::optional<std::string> counter;  // the newest line counter text
    struct TAcknowledged {
        int line, pass;
    };
    std::optional<TAcknowledged> acknowledged;           // the newest acknowledged line
    std::optional<TGrblOverrides> overrides;             // the newest overrides
    std::optional<std::map<int, std::string>> settings;  // all the controller listed, when changed
    struct TSettingAnswer {
        int number;
        std::string value;
        bool ok;
        std::string reply;
    };
    std::vector<TSettingAnswer> settingAnswers;  // in order
    struct TPosition {
        double x, y, z;
    };
    std::optional<TPosition> position;  // the newest tool position
    // The output list: its lines from `outputFirst` (a running number, the
    // list's first line) on, new to the asker; lines before `outputFirst`
    // were trimmed.
    long long outputFirst = 0;
    long long outputEnd = 0;            // one past the last line's number
    std::vector<std::string> newLines;  // lines max(asked, outputFirst) .. outputEnd
};

class TGrblLinkThread final : public QObject {
    Q_OBJECT
public:
    // Starts the thread and makes the transport, the timer and the link on
    // it. The link keeps no macro file: the panel saves the macros itself.
    TGrblLinkThread();
    // Closes the port (ending any stream) and ends the thread.
    ~TGrblLinkThread() override;
    TGrblLinkThread(const TGrblLinkThread&) = delete;
    TGrblLinkThread& operator=(const TGrblLinkThread&) = delete;

    // Runs f on the link's thread, after everything posted before it.
    void Post(std::function<void(TGRBLCnc&)> f);
    // Runs f on the link's thread and waits for its result. Only for quick
    // calls: the link never waits on the GUI thread, so this cannot deadlock.
    template <class R>
    R Call(const std::function<R(TGRBLCnc&)>& f) {
        R result{};
        RunBlocking([&](TGRBLCnc& link) { result = f(link); });
        return result;
    }

    // The news since the last Take; `shownEnd` is the running number after
    // the last output line the asker has.
    TLinkNews Take(long long shownEnd);

signals:
    // There is news to Take. Emitted from the link's thread; the next one
    // comes only after a Take.
    void NewsArrived();

private:
    class TMirror;
    struct TWorker;
    void RunBlocking(const std::function<void(TGRBLCnc&)>& f);

    QThread thread_;
    QObject* context_ = nullptr;  // lives on thread_: the target of posted calls
    std::unique_ptr<TMirror> mirror_;
    TWorker* worker_ = nullptr;  // made and destroyed on thread_
};

}  // namespace vornik

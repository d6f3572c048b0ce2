#include "app/grbl_panel/link_thread.h"

#include <QMetaObject>

#include "platform/qt_ticker.h"
#include "platform/serial_transport.h"

namespace vornik {

// What the link shows, kept for the GUI thread. Called on the link's thread.
class TGrblLinkThread::TMirror final : public IGrblDisplay {
public:
    explicit TMirror(std::function<void()> notify) : notify_(std::move(notify)) {}

    void OutputAdded(const std::string& line) override {
        Change([&] { output_.push_back(line); });
    }
    void OutputTrimmed(int count) override {
        Change([&] {
            const auto n = std::min(static_cast<std::size_t>(count), output_.size());
            output_.erase(output_.begin(), output_.begin() + static_cast<std::ptrdiff_t>(n));
            outputFirst_ += static_cast<long long>(n);
        });
    }
    void ConnectionChanged(bool connected) override {
        Change([&] { news_.connected = connected; });
    }
    void LinkLost(TLinkError error) override {
        Change([&] { news_.events.emplace_back(error); });
    }
    void StatusShown(const TGrblStatus& status) override {
        Change([&] { news_.status = status; });
    }
    void ToolPositionChanged(double x, double y, double z) override {
        Change([&] { news_.position = TLinkNews::TPosition{x, y, z}; });
    }
    void LineCounterChanged(const std::string& text) override {
        Change([&] { news_.counter = text; });
    }
    void SettingsChanged(const std::map<int, std::string>& settings) override {
        Change([&] { news_.settings = settings; });
    }
    void SettingAnswered(int number, const std::string& value, bool ok, const std::string& reply) override {
        Change([&] { news_.settingAnswers.push_back({number, value, ok, reply}); });
    }
    void OverridesChanged(const TGrblOverrides& ov) override {
        Change([&] { news_.overrides = ov; });
    }
    void LineAcknowledged(int line, int pass) override {
        Change([&] { news_.acknowledged = TLinkNews::TAcknowledged{line, pass}; });
    }
    void StreamFinished(const TStreamResult& result) override {
        Change([&] { news_.events.emplace_back(result); });
    }

    TLinkNews Take(long long shownEnd) {
        std::lock_guard lock(mutex_);
        TLinkNews news = news_;
        news_.events.clear();
        news_.status.reset();
        news_.counter.reset();
        news_.acknowledged.reset();
        news_.overrides.reset();
        news_.settings.reset();
        news_.settingAnswers.clear();
        news_.position.reset();
        news.outputFirst = outputFirst_;
        news.outputEnd = outputFirst_ + static_cast<long long>(output_.size());
        for (long long i = std::max(shownEnd, outputFirst_); i < news.outputEnd; ++i)
            news.newLines.push_back(output_[static_cast<std::size_t>(i - outputFirst_)]);
        notified_ = false;
        return news;
    }

private:
    template <class F>
    void Change(F&& f) {
        bool notify = false;
        {
            std::lock_guard lock(mutex_);
            f();
            notify = !std::exchange(notified_, true);
        }
        if (notify) notify_();
    }

    std::function<void()> notify_;
    std::mutex mutex_;
    TLinkNews news_;  // outputFirst, outputEnd and newLines unused here
    std::deque<std::string> output_;
    long long outputFirst_ = 0;
    bool notified_ = false;
};

struct TGrblLinkThread::TWorker {
    explicit TWorker(IGrblDisplay* display) : link(transport, ticker, {}, display) {}
    TSerialTransport transport;
    TQtTicker ticker{[this] { link.Tick(); }};
    TGRBLCnc link;
};

TGrblLinkThread::TGrblLinkThread() {
    mirror_ = std::make_unique<TMirror>([this] { emit NewsArrived(); });
    thread_.setObjectName(QStringLiteral("GRBL link"));
    context_ = new QObject;
    context_->moveToThread(&thread_);
    thread_.start();
    QMetaObject::invokeMethod(
        context_, [this] { worker_ = new TWorker(mirror_.get()); }, Qt::BlockingQueuedConnection);
}

TGrblLinkThread::~TGrblLinkThread() {
    QMetaObject::invokeMethod(
        context_,
        [this] {
            worker_->link.Close();
            delete worker_;
            worker_ = nullptr;
        },
        Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
    delete context_;
}

void TGrblLinkThread::Post(std::function<void(TGRBLCnc&)> f) {
    QMetaObject::invokeMethod(
        context_, [this, f = std::move(f)] { f(worker_->link); }, Qt::QueuedConnection);
}

void TGrblLinkThread::RunBlocking(const std::function<void(TGRBLCnc&)>& f) {
    QMetaObject::invokeMethod(
        context_, [this, &f] { f(worker_->link); }, Qt::BlockingQueuedConnection);
}

TLinkNews TGrblLinkThread::Take(long long shownEnd) {
    return mirror_->Take(shownEnd);
}

}  // namespace vornik

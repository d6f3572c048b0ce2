#include "app/machining/calculation.h"

#include <QMetaObject>

namespace vornik {

TCalculation::TCalculation(QObject* parent) : QObject(parent) {
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (running_ && progress_ && OnProgress) OnProgress(progress_->Position());
    });
}

TCalculation::~TCalculation() {
    token_.Cancel();
    if (worker_.joinable()) worker_.join();
}

bool TCalculation::Start(std::unique_ptr<TOpManagerField> job, TWork work, TDone done) {
    if (running_) return false;
    if (worker_.joinable()) worker_.join();  // the last run has handed its result back already
    token_.Reset();
    progress_ = std::make_unique<TSharedProgress>(token_);
    done_ = std::move(done);
    running_ = true;
    timer_.start(IntervalMs);
    TSharedProgress* progress = progress_.get();
    TCalculation* self = this;
    worker_ = std::thread([self, progress, job = std::move(job), work = std::move(work)]() mutable {
        TResult result;
        try {
            result.Report = work(*job, *progress);
        } catch (const std::exception& e) {
            result.Report.Ok = false;
            result.Exception = e.what();
        } catch (...) {
            result.Report.Ok = false;
            result.Exception = "unknown error";
        }
        if (progress->Stopped()) result.Report.Cancelled = true;
        result.Op = std::move(job);
        // The result goes back through the event loop and the GUI thread
        // applies it. The object outlives this thread (its destructor joins
        // it), and Qt drops the posted call when the object is destroyed
        // before the call is delivered.
        auto shared = std::make_shared<TResult>(std::move(result));
        QMetaObject::invokeMethod(
            self, [self, shared] { self->Finished(std::move(*shared)); }, Qt::QueuedConnection);
    });
    return true;
}

void TCalculation::Finished(TResult result) {
    timer_.stop();
    if (worker_.joinable()) worker_.join();
    running_ = false;
    progress_.reset();
    TDone done = std::move(done_);
    done_ = nullptr;
    if (done) done(std::move(result));
}

}  // namespace vornik

#pragma once
// TCalculation: runs a toolpath generator off the GUI thread. The caller
// hands it a copy of everything the generator reads (the operation with its
// parameters and chains, the engraving's image), so the drawing and the
// operation being edited stay free for the window while it runs. The worker
// never touches a widget: its progress is read by a timer on the GUI thread,
// and the result comes back to the GUI thread through the event loop. A
// cancel token owned by the calculation stops it; it is reset by each start.
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "config/reporting.h"
#include "toolpath/generator.h"
#include "toolpath/operations.h"

namespace vornik {

class TCalculation final : public QObject {
public:
    // What a finished run hands back: the operation it worked on (holding the
    // new toolpath when Report.Ok), the generator's report, and the text of
    // an exception that ended it (then Report.Ok is false).
    struct TResult {
        std::unique_ptr<TOpManagerField> Op;
        TToolpathReport Report;
        std::string Exception;
    };
    // The generator: runs on the worker thread on the operation it is given.
    using TWork = std::function<TToolpathReport(TOpManagerField& op, IProgress& progress)>;
    using TDone = std::function<void(TResult result)>;

    explicit TCalculation(QObject* parent = nullptr);
    // Waits for a running worker (its result is dropped).
    ~TCalculation() override;

    // Starts `work` on `job` on a worker thread and returns at once; `done`
    // runs on the GUI thread when it ends. False (nothing started) while a
    // run is under way.
    bool Start(std::unique_ptr<TOpManagerField> job, TWork work, TDone done);
    bool Running() const { return running_; }
    // Asks the running calculation to stop at its next progress step.
    void Cancel() { token_.Cancel(); }
    TCancelToken& Token() { return token_; }

    // Told the position (0..100) every `IntervalMs` while a run is under way.
    std::function<void(int position)> OnProgress;
    int IntervalMs = 100;

private:
    void Finished(TResult result);

    TCancelToken token_;
    std::unique_ptr<TSharedProgress> progress_;
    std::thread worker_;
    QTimer timer_;
    TDone done_;
    bool running_ = false;
};

}  // namespace vornik

#pragma once
// TUserBreak_ProgBar: the progress of long computations in the main
// window's status bar, with the user's break request. Escape on the command
// panel cancels the token of the computation that runs: the one a worker
// calculation handed over while it runs, else this object's own token, which
// each computation that runs through this object resets when it begins.
#include <QElapsedTimer>
#include <functional>

#include "config/language.h"
#include "config/reporting.h"

class QLabel;
class QProgressBar;

namespace vornik {

class IDialogs;

class TUserBreak_ProgBar final : public IProgress {
public:
    TUserBreak_ProgBar(const TLanguage& language, IDialogs& dialogs)
        : language_(language), dialogs_(dialogs) {}
    void Bind(QLabel* label, QProgressBar* bar, bool showPercent);
    // The status message setter of the main window.
    std::function<void(const QString&)> SetStatus;
    // Milliseconds between updates (1000; tests set 0).
    int IntervalMs = 1000;

    void Begin() override;
    bool Step(double total, double done) override;
    bool StepNoTotal() override;
    void Finish() override;
    int Position() const;

    // Escape: cancels the running computation's token.
    void Break();
    // A calculation running on a worker thread hands its token over while it
    // runs, so that Escape reaches it; null gives the own token back.
    void SetRunningToken(TCancelToken* token) { running_ = token; }
    TCancelToken& OwnToken() { return own_; }
    // Moves the bar to `position` (0..100) for a computation that runs elsewhere.
    void ShowPosition(int position);
    // The warning that a computation stopped ("720", "721", "722" on three lines).
    void ShowStopMessage();

private:
    bool Due();
    bool CheckBreak();
    const TLanguage& language_;
    IDialogs& dialogs_;
    QLabel* label_ = nullptr;
    QProgressBar* bar_ = nullptr;
    bool showPercent_ = false;
    QElapsedTimer lastUpdate_;
    int position_ = 0;
    TCancelToken own_;
    TCancelToken* running_ = nullptr;
};

}  // namespace vornik

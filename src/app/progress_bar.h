#pragma once
// TUserBreak_ProgBar: the progress of long computations in the main
// window's status bar, with the user's break request (Escape on the command
// panel sets the flag; each computation clears it when it starts).
#include <QElapsedTimer>
#include <functional>

#include "config/language.h"
#include "config/reporting.h"

class QLabel;
class QProgressBar;

namespace vornik {

class IDialogs;

// The global break flag.
extern bool gUserBreak;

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
};

}  // namespace vornik

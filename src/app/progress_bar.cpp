#include "app/progress_bar.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <cmath>

#include "app/apply_language.h"
#include "app/dialogs.h"

namespace vornik {

void TUserBreak_ProgBar::Bind(QLabel* label, QProgressBar* bar, bool showPercent) {
    label_ = label;
    bar_ = bar;
    showPercent_ = showPercent;
    if (bar_) bar_->setTextVisible(showPercent);
}

void TUserBreak_ProgBar::Begin() {
    own_.Reset();
    if (SetStatus) SetStatus(Q(language_.StringText("445")));
    if (label_) label_->hide();
    position_ = 0;
    if (bar_) {
        bar_->setTextVisible(showPercent_);
        bar_->setValue(0);
        bar_->show();
    }
    lastUpdate_.start();
    QCoreApplication::processEvents();
}

bool TUserBreak_ProgBar::Due() {
    if (!lastUpdate_.isValid()) lastUpdate_.start();
    if (lastUpdate_.elapsed() <= IntervalMs && IntervalMs > 0) return false;
    lastUpdate_.restart();
    return true;
}

bool TUserBreak_ProgBar::CheckBreak() {
    QCoreApplication::processEvents();
    if (!own_.Cancelled()) return false;
    ShowStopMessage();
    return true;
}

void TUserBreak_ProgBar::ShowStopMessage() {
    dialogs_.Message(IDialogs::Icon::Warning, Q(language_.StringText("450")),
                     Q(language_.StringText("720") + "\r\n" + language_.StringText("721") + "\r\n" +
                       language_.StringText("722")));
}

void TUserBreak_ProgBar::Break() {
    (running_ ? *running_ : own_).Cancel();
}

void TUserBreak_ProgBar::ShowPosition(int position) {
    position_ = position;
    if (bar_) bar_->setValue(position_);
}

bool TUserBreak_ProgBar::Step(double total, double done) {
    if (!Due()) return false;
    position_ = total > 0 ? static_cast<int>(std::lround(done / total * 100)) : 0;
    if (bar_) bar_->setValue(position_);
    return CheckBreak();
}

bool TUserBreak_ProgBar::StepNoTotal() {
    if (!Due()) return false;
    // 0, 20, ..., 100, then back to 20.
    position_ = position_ + 20 > 100 ? position_ - 80 : position_ + 20;
    if (bar_) bar_->setValue(position_);
    return CheckBreak();
}

void TUserBreak_ProgBar::Finish() {
    if (SetStatus) SetStatus(QString());
    if (bar_) bar_->hide();
    if (label_) label_->show();
}

int TUserBreak_ProgBar::Position() const {
    return position_;
}

}  // namespace vornik

#include "platform/qt_ticker.h"

namespace vornik {

TQtTicker::TQtTicker(std::function<void()> onTick) : onTick_(std::move(onTick)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        if (onTick_) onTick_();
    });
}

void TQtTicker::Start(int intervalMs) {
    timer_.setInterval(intervalMs);
    timer_.start();
}

}  // namespace vornik

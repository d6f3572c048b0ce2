#pragma once
// ITicker on a QTimer: calls a function on every expiry, on the thread that
// owns the timer.
#include <QTimer>
#include <functional>

#include "machine/grbl_transport.h"

namespace vornik {

class TQtTicker final : public ITicker {
public:
    explicit TQtTicker(std::function<void()> onTick);
    void Start(int intervalMs) override;
    void Stop() override { timer_.stop(); }

private:
    QTimer timer_;
    std::function<void()> onTick_;
};

}  // namespace vornik

#pragma once
// Serving the Qt event loop until a condition holds, for tests that talk to
// the GRBL emulator through a real serial port.
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <functional>

namespace vornik::test {

// Processes events until done() holds; false if it still does not after the
// safety limit (a hang, not a timing: every wait here ends on an event).
inline bool ServeUntil(const std::function<bool()>& done,
                       std::chrono::seconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The emulator changes its state on its own thread, with no Qt event to
    // wake us: a short repeating timer makes the loop look again.
    QTimer wake;
    wake.start(2);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

}  // namespace vornik::test

#pragma once
// Runs the GUI thread's events until a condition holds, for tests whose
// work finishes through posted events.

#include <QCoreApplication>
#include <QElapsedTimer>

namespace Clavern::Testing {

// False when the condition still fails after `ms` milliseconds.
template <typename F>
bool PumpUntil(F done, int ms = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace Clavern::Testing

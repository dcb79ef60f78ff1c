#include "ui/LoopWatch.h"

#include "os/SpinWait.h"

#include <QTimerEvent>

namespace ui {

LoopWatch::LoopWatch(std::chrono::microseconds span, QObject* parent) : QObject(parent), span(span) {}

void LoopWatch::Extend()
{
    if (!os::CanSpin())
        return;
    until = std::chrono::steady_clock::now() + span;
    // A timer of 0 ms fires at every pass of the loop, so the loop does not
    // block while it runs.
    if (timer == 0)
        timer = startTimer(0);
}

void LoopWatch::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != timer || std::chrono::steady_clock::now() < until)
        return;
    killTimer(timer);
    timer = 0;
}

} // namespace ui

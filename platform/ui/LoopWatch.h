#pragma once
// Keeps its thread's event loop from sleeping for a moment after activity
// that usually comes again within microseconds (a manager's next request):
// what is posted meanwhile is handled without first waking a sleeping
// processor, which on a virtual machine costs more than the handling. Only
// ever for that moment after the last Extend, and never on one processor.
#include <QObject>

#include <chrono>

namespace ui {

class LoopWatch final : public QObject {
public:
    LoopWatch(std::chrono::microseconds span, QObject* parent);
    // The loop stays awake until `span` from now.
    void Extend();
    bool Awake() const { return timer != 0; }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    const std::chrono::microseconds span;
    std::chrono::steady_clock::time_point until{};
    int timer = 0;
};

} // namespace ui

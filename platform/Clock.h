#pragma once

#include <QDateTime>

#include <functional>
#include <memory>

namespace platform {

// A timer started by a Clock; it stops when destroyed.
class ClockTimer
{
public:
    virtual ~ClockTimer() = default;
};

// Time as the programs see it: wall time for the reminders, steady time for intervals, and
// timers on the calling thread. Code that reacts to time takes a Clock, so tests drive time
// (tests/support/FakeClock) instead of waiting for it.
class Clock
{
public:
    virtual ~Clock() = default;

    // Local wall-clock time.
    virtual QDateTime now() const = 0;
    // Milliseconds on a clock that never goes back.
    virtual qint64 steadyMs() const = 0;
    // Calls tick every intervalMs on the calling thread's event loop until the timer is destroyed.
    virtual std::unique_ptr<ClockTimer> every(int intervalMs, std::function<void()> tick) = 0;
    // Calls fire once after delayMs, unless the timer is destroyed first.
    virtual std::unique_ptr<ClockTimer> once(int delayMs, std::function<void()> fire) = 0;
};

// The real clock: QDateTime, QElapsedTimer and QTimer.
class SystemClock : public Clock
{
public:
    QDateTime now() const override;
    qint64 steadyMs() const override;
    std::unique_ptr<ClockTimer> every(int intervalMs, std::function<void()> tick) override;
    std::unique_ptr<ClockTimer> once(int delayMs, std::function<void()> fire) override;
};

} // namespace platform

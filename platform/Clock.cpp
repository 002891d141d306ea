/*
 * SystemClock gives wall time, a steady millisecond count and repeating or one-shot timers. Each
 * returned ClockTimer owns a started QTimer, so callbacks begin at once and stop when it is
 * destroyed.
 */
#include "platform/Clock.h"

#include <QElapsedTimer>
#include <QTimer>

namespace platform {

namespace {

class QtClockTimer : public ClockTimer
{
public:
    QtClockTimer(int intervalMs, bool singleShot, std::function<void()> callback)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setSingleShot(singleShot);
        QObject::connect(&m_timer, &QTimer::timeout, [callback = std::move(callback)] { callback(); });
        m_timer.start(intervalMs);
    }

private:
    QTimer m_timer;
};

} // namespace

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

qint64 SystemClock::steadyMs() const
{
    // Started on the first call, so that call answers about 0 and every later count is measured
    // from that moment, process-wide.
    static QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.elapsed();
}

std::unique_ptr<ClockTimer> SystemClock::every(int intervalMs, std::function<void()> tick)
{
    return std::make_unique<QtClockTimer>(intervalMs, false, std::move(tick));
}

std::unique_ptr<ClockTimer> SystemClock::once(int delayMs, std::function<void()> fire)
{
    return std::make_unique<QtClockTimer>(delayMs, true, std::move(fire));
}

} // namespace platform

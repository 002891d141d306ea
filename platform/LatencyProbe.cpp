/*
 * Measures how late the event loop serves timers. A precise timer fires every interval, and tick()
 * records how far each gap exceeds it. Once a window has elapsed, report() sorts the samples,
 * traces the median, 99th percentile and maximum, and clears them for the next window.
 */
#include "platform/LatencyProbe.h"

#include "platform/Trace.h"

#include <algorithm>

namespace platform {

LatencyProbe::LatencyProbe(int intervalMs, int windowMs, QObject* parent)
    : QObject(parent)
    , m_intervalMs(intervalMs)
    , m_windowMs(windowMs)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &LatencyProbe::tick);
    m_clock.start();
    m_timer.start();
}

void LatencyProbe::startFromEnvironment(QObject* parent)
{
    bool ok = false;
    const int interval = qEnvironmentVariableIntValue("KAVREN_LATENCY_PROBE", &ok);
    // Non-numeric text or values outside 1–1000 start nothing; the probe lives as a child of
    // parent.
    if (ok && interval >= 1 && interval <= 1000)
        new LatencyProbe(interval, 5000, parent);
}

void LatencyProbe::tick()
{
    const qint64 now = m_clock.nsecsElapsed();
    // The first tick has no predecessor and records nothing. With a 10 ms interval, a 13.4 ms gap
    // records 3.4, and a gap shorter than the interval records 0.
    if (m_lastTick > 0)
        m_lateness.push_back(std::max(0.0, (now - m_lastTick) / 1e6 - m_intervalMs));
    m_lastTick = now;
    // m_windowStart begins at 0, when the clock started, so the first report comes after windowMs;
    // the product is widened to 64 bits to hold nanoseconds.
    if (now - m_windowStart >= qint64(m_windowMs) * 1000000) {
        report();
        m_windowStart = now;
    }
}

void LatencyProbe::report()
{
    if (m_lateness.empty())
        return;
    std::sort(m_lateness.begin(), m_lateness.end());
    const auto at = [&](double q) {
        // Rank by truncation: with 10 samples p50 is index 5, and p99 is min(9, 9) = 9, which is
        // the maximum.
        return m_lateness[std::min(m_lateness.size() - 1, static_cast<std::size_t>(q * m_lateness.size()))];
    };
    Trace::event(QStringLiteral("timer-lateness"),
                 QStringLiteral("n=%1 p50=%2 p99=%3 max=%4")
                     .arg(m_lateness.size())
                     .arg(at(0.50), 0, 'f', 1)
                     .arg(at(0.99), 0, 'f', 1)
                     .arg(m_lateness.back(), 0, 'f', 1));
    m_lateness.clear();
}

} // namespace platform

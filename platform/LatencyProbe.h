#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <vector>

namespace platform {

// How late the thread's event loop serves a timer: a timer every `intervalMs`, each tick's delay
// beyond its due time noted, and every `windowMs` the window's 50th and 99th percentile and
// maximum traced as "timer-lateness n=… p50=… p99=… max=…" (ms). The robustness runs read it to
// tell whether the windows stay responsive under load. Started only when KAVREN_LATENCY_PROBE
// names the interval (startFromEnvironment); a seller's program never runs it.
class LatencyProbe : public QObject
{
public:
    LatencyProbe(int intervalMs, int windowMs, QObject* parent = nullptr);

    // A probe on the calling thread when KAVREN_LATENCY_PROBE holds an interval of 1–1000 ms;
    // otherwise nothing.
    static void startFromEnvironment(QObject* parent);

private:
    void tick();
    void report();

    int m_intervalMs;
    int m_windowMs;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastTick = 0;
    qint64 m_windowStart = 0;
    std::vector<double> m_lateness;
};

} // namespace platform

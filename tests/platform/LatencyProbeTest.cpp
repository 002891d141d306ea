// The responsiveness probe's figures: a thread held for a while shows as one late tick, and an
// idle loop as ticks on time.
#include "platform/LatencyProbe.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// One reporting window of the probe: the tick count and the lateness median, 99th percentile and
// maximum parsed from the trace line.
struct Window
{
    int n = 0;
    double p50 = 0, p99 = 0, max = 0;
};

// Every timer-lateness line of the trace is read in order. A trace that cannot be opened yields an
// empty list, which fails the size assertion.
QList<Window> windows(const QString& tracePath)
{
    QFile f(tracePath);
    QList<Window> out;
    if (!f.open(QIODevice::ReadOnly))
        return out;
    static const QRegularExpression line(
        QStringLiteral("timer-lateness n=(\\d+) p50=([\\d.]+) p99=([\\d.]+) max=([\\d.]+)"));
    auto it = line.globalMatch(QString::fromUtf8(f.readAll()));
    while (it.hasNext()) {
        const auto m = it.next();
        out.append(
            { m.captured(1).toInt(), m.captured(2).toDouble(), m.captured(3).toDouble(), m.captured(4).toDouble() });
    }
    return out;
}

// Serves events for ms milliseconds. Once elapsed time reaches holdAtMs, it sleeps holdForMs
// without serving events, so the probe's timer cannot fire during the hold. The 1 ms sleep keeps
// the loop from spinning.
void runLoop(int ms, int holdAtMs = -1, int holdForMs = 0)
{
    QElapsedTimer t;
    t.start();
    bool held = false;
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!held && holdAtMs >= 0 && t.elapsed() >= holdAtMs) {
            held = true;
            QThread::msleep(static_cast<unsigned long>(holdForMs));
        }
        QThread::msleep(1);
    }
}

TEST(LatencyProbe, ABlockedLoopShowsAsOneLateTickAndAnIdleOneAsTicksOnTime)
{
    QTemporaryDir dir;
    const QString trace = dir.filePath(QStringLiteral("trace.log"));
    // Set before the probe is built, so its lines go to this temporary file.
    qputenv("KAVREN_TRACE_FILE", trace.toUtf8());
    {
        // The probe lives in its own block and is destroyed before the trace is read.
        platform::LatencyProbe probe(10, 400);
        runLoop(450); // an idle window
        runLoop(450, 100, 150); // a window with the loop held for 150 ms
    }
    qunsetenv("KAVREN_TRACE_FILE");
    const QList<Window> seen = windows(trace);
    ASSERT_GE(seen.size(), 2);
    // Loose bounds on the idle side: sanitizer builds run the loop several times slower.
    EXPECT_GT(seen.at(0).n, 10);
    EXPECT_LT(seen.at(0).p50, 30.0) << "an idle loop serves its timer on time";
    EXPECT_GE(seen.at(1).max, 100.0) << "the held loop's tick came late by about the hold";
    EXPECT_LT(seen.at(1).p50, 30.0) << "one late tick does not move the median";
}

TEST(LatencyProbe, StartsOnlyWhenTheEnvironmentNamesAnInterval)
{
    QObject parent;
    struct Case
    {
        const char* value;
        bool starts;
    };
    // Unset, zero, a non-number and 5000 must all leave the probe off; only 20 starts it.
    for (const Case& c : { Case { nullptr, false }, Case { "0", false }, Case { "abc", false }, Case { "5000", false },
                           Case { "20", true } }) {
        if (c.value)
            qputenv("KAVREN_LATENCY_PROBE", c.value);
        else
            qunsetenv("KAVREN_LATENCY_PROBE");
        // A started probe shows up as a new child of parent, so a growing child count is the sign
        // that it started.
        const int before = static_cast<int>(parent.children().size());
        platform::LatencyProbe::startFromEnvironment(&parent);
        EXPECT_EQ(static_cast<int>(parent.children().size()) > before, c.starts) << (c.value ? c.value : "unset");
    }
    qunsetenv("KAVREN_LATENCY_PROBE");
}

} // namespace

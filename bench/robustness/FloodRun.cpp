// A page calling the bridge flat out: the catalogue page calls a synchronous bridge function
// (pm.GetMacAddressInfo) 1,000 times a second for 30 s (10 calls every 10 ms) while the shell's
// own timer probe (KAVREN_LATENCY_PROBE) notes how late its event loop serves a 10 ms timer.
// The windows stay responsive when every 5-second window's 99th percentile stays below 50 ms.
//   kavren_robust_flood [--seconds N] [--rate CALLS_PER_SECOND]   (needs the stage, under xvfb-run)
// Prints the figures; exits 1 when a check failed.
#include "bench/robustness/RobustnessRun.h"
#include "tests/support/ShellSession.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

const QString kCatalogue = QStringLiteral("RIRororiva/Index");

struct Lateness
{
    int windows = 0;
    int ticks = 0;
    double worstP50 = 0;
    double worstP99 = 0;
    double max = 0;
};

// The probe's windows traced after `from`.
Lateness lateness(testsupport::ShellSession& session, std::size_t from)
{
    static const QRegularExpression line(
        QStringLiteral("timer-lateness n=(\\d+) p50=([\\d.]+) p99=([\\d.]+) max=([\\d.]+)"));
    Lateness out;
    const std::vector<std::string> lines = session.staged().trace().lines();
    for (std::size_t i = from; i < lines.size(); ++i) {
        const auto m = line.match(QString::fromStdString(lines[i]));
        if (!m.hasMatch())
            continue;
        ++out.windows;
        out.ticks += m.captured(1).toInt();
        out.worstP50 = std::max(out.worstP50, m.captured(2).toDouble());
        out.worstP99 = std::max(out.worstP99, m.captured(3).toDouble());
        out.max = std::max(out.max, m.captured(4).toDouble());
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = bench::RobustnessRun::option(app.arguments(), "--seconds", 30, 5);
    const int rate = bench::RobustnessRun::option(app.arguments(), "--rate", 1000, 100);
    testsupport::ShellSession session;
    session.staged().environment().insert(QStringLiteral("KAVREN_LATENCY_PROBE"), QStringLiteral("10"));
    if (!bench::RobustnessRun::startLoggedIn(session))
        return 1;
    QThread::msleep(11000); // two windows of the probe with the pages at rest
    const std::size_t floodStart = session.mark();
    const Lateness idle = lateness(session, 0);

    const int perTick = rate / 100;
    const QString flood
        = QStringLiteral("(function () { window.__flood = {calls: 0, errors: 0, started: Date.now()};"
                         " var end = Date.now() + %1; var timer = setInterval(function () {"
                         " for (var i = 0; i < %2; ++i) { try { pm.GetMacAddressInfo(); ++__flood.calls; }"
                         " catch (e) { ++__flood.errors; } }"
                         " if (Date.now() >= end) { clearInterval(timer); __flood.ended = Date.now(); } }, 10);"
                         " return true; })()")
              .arg(seconds * 1000)
              .arg(perTick);
    if (!session.runIn(kCatalogue, flood)) {
        std::fprintf(stderr, "the page did not start the flood\n");
        return 1;
    }
    QThread::msleep(static_cast<unsigned long>(seconds) * 1000 + 6000); // the flood and the window after it
    const qint64 id = session.pages().run(
        kCatalogue, QStringLiteral("[__flood.calls, __flood.errors, (__flood.ended || Date.now()) - __flood.started]"));
    const auto run = session.pages().waitForRun(id, 10000);
    const QJsonArray counts = run ? QJsonDocument::fromJson(run->result.toUtf8()).array() : QJsonArray();
    const long calls = counts.size() == 3 ? static_cast<long>(counts.at(0).toDouble()) : -1;
    const long errors = counts.size() == 3 ? static_cast<long>(counts.at(1).toDouble()) : -1;
    const double ms = counts.size() == 3 ? counts.at(2).toDouble() : 0;
    const Lateness busy = lateness(session, floodStart);
    const bool alive = session.shell()->state() == QProcess::Running;

    std::printf("bridge calls                    %ld in %.1f s (%.0f a second; asked %d), %ld failed\n", calls,
                ms / 1000.0, ms > 0 ? calls * 1000.0 / ms : 0.0, rate, errors);
    std::printf("before the flood (start-up in)  p50 %.1f ms, p99 %.1f ms, max %.1f ms (%d windows)\n", idle.worstP50,
                idle.worstP99, idle.max, idle.windows);
    std::printf(
        "under the flood                 p50 %.1f ms, p99 %.1f ms, max %.1f ms (worst of %d windows, %d ticks)\n",
        busy.worstP50, busy.worstP99, busy.max, busy.windows, busy.ticks);
    const bool ok = alive && calls > 0 && errors == 0 && busy.windows >= seconds / 5 && busy.worstP99 < 50.0;
    std::printf("%s\n", ok ? "passed" : "FAILED");
    if (!ok)
        session.dumpTrace();
    return ok ? 0 : 1;
}

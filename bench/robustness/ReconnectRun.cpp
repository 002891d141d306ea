// The service going away under a logged-in shell, again and again: the dev service is killed
// (SIGKILL) and started again on the same ports N times (default 50). After each restart the
// shell must log in again over its session by itself (the service logs the reconnect login),
// stay alive, and in the end hold no more threads and open descriptors than before the first.
//   kavren_robust_reconnect [--restarts N]     (needs the stage: ctest -R stage_install)
// Prints the figures; exits 1 when a check failed.
#include "bench/ProcessFigures.h"
#include "bench/robustness/RobustnessRun.h"
#include "tests/support/ShellSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cstdio>

namespace {

struct Level
{
    int threads = 0;
    int descriptors = 0;
};

// The process's level once it has settled: the lowest of several samples a second apart, so a
// thread that lives for a moment (a lookup, a pooled worker) is not counted as growth.
Level settledLevel(qint64 pid)
{
    Level low { 1 << 30, 1 << 30 };
    for (int i = 0; i < 5; ++i) {
        low.threads = std::min(low.threads, bench::ProcessFigures::threads(pid));
        low.descriptors = std::min(low.descriptors, bench::ProcessFigures::descriptors(pid));
        QThread::msleep(1000);
    }
    return low;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int restarts = bench::RobustnessRun::option(app.arguments(), "--restarts", 50, 1);
    testsupport::ShellSession session;
    if (!bench::RobustnessRun::startLoggedIn(session))
        return 1;
    const qint64 shell = session.shell()->processId();
    const Level before = settledLevel(shell);

    int reconnects = 0;
    QElapsedTimer total;
    total.start();
    double slowestMs = 0;
    for (int round = 1; round <= restarts; ++round) {
        if (!session.restartService()) {
            std::fprintf(stderr, "restart %d: the dev service did not come up again\n", round);
            break;
        }
        // The log is appended by every run of the service: the new run's reconnect login is
        // the one after its own start line.
        QElapsedTimer waited;
        waited.start();
        bool back = false;
        while (waited.elapsed() < 30000 && session.shell()->state() == QProcess::Running) {
            const QString log = session.service().log();
            const qsizetype start = log.lastIndexOf(QStringLiteral("kavren-devservice ready"));
            if (start >= 0 && log.indexOf(QStringLiteral(" login 13800000001"), start) >= 0) {
                back = true;
                break;
            }
            QThread::msleep(50);
        }
        if (session.shell()->state() != QProcess::Running) {
            std::fprintf(stderr, "restart %d: the shell ended\n", round);
            break;
        }
        if (!back) {
            std::fprintf(stderr, "restart %d: the shell did not log in again within 30 s\n", round);
            continue;
        }
        ++reconnects;
        slowestMs = std::max(slowestMs, static_cast<double>(waited.elapsed()));
    }
    const bool alive = session.shell()->state() == QProcess::Running;
    const Level after = alive ? settledLevel(shell) : Level {};

    std::printf("restarts of the dev service      %d (%.0f s)\n", restarts, total.elapsed() / 1000.0);
    std::printf("reconnects of the shell          %d (slowest %.0f ms after the restart)\n", reconnects, slowestMs);
    std::printf("shell alive at the end           %s\n", alive ? "yes" : "NO");
    std::printf("threads     before / after       %d / %d\n", before.threads, after.threads);
    std::printf("descriptors before / after       %d / %d\n", before.descriptors, after.descriptors);
    const bool ok
        = alive && reconnects == restarts && after.threads <= before.threads && after.descriptors <= before.descriptors;
    std::printf("%s\n", ok ? "passed" : "FAILED");
    if (!ok)
        session.dumpTrace();
    return ok ? 0 : 1;
}

// A long logged-in run (default 30 minutes): the dev service pushes a news message every 10 s,
// the catalogue page calls the bridge every 100 ms, and an app is reinstalled (its folder
// removed, the app installed again) every minute. Measured on the shell and its browser
// processes: memory (PSS) at rest after a first minute with every kind of event against the same
// at the end (and every five minutes in between, to tell a plateau from a leak), threads and open
// descriptors, and the CPU the shell uses between the events, then once everything has stopped.
// Checks: PSS grows by at most 5 % (the peak of the last five minutes against the first five's),
// threads and descriptors come back to their level, and the shell is idle (below 1 % of a core)
// once nothing happens.
//   kavren_robust_soak [--minutes N]   (needs the stage, under xvfb-run)
#include "bench/BenchFigures.h"
#include "bench/ProcessFigures.h"
#include "bench/robustness/RobustnessRun.h"
#include "tests/support/ShellSession.h"
#include "tests/support/WaitUntil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

const QString kCatalogue = QStringLiteral("RIRororiva/Index");

struct Level
{
    double pssMiB = 0;
    int threads = 0;
    int descriptors = 0;
};

// The shell's level: PSS of the whole tree, the shell's own threads and descriptors (the lowest
// of a few samples, so that a short-lived thread is not counted).
Level level(qint64 shell)
{
    Level out;
    out.threads = 1 << 30;
    out.descriptors = 1 << 30;
    std::vector<double> pss;
    for (int i = 0; i < 3; ++i) {
        pss.push_back(bench::ProcessFigures::pssTreeMiB(shell));
        out.threads = std::min(out.threads, bench::ProcessFigures::threads(shell));
        out.descriptors = std::min(out.descriptors, bench::ProcessFigures::descriptors(shell));
        QThread::msleep(1000);
    }
    out.pssMiB = bench::Figures::of(pss).median;
    return out;
}

// Each process of the shell's tree by what it is (the shell, or Chromium's --type) with its PSS.
std::map<QString, double> pssByKind(qint64 shell)
{
    std::map<QString, double> out;
    for (qint64 pid : bench::ProcessFigures::tree(shell)) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        QString kind = QStringLiteral("shell");
        if (pid != shell && cmdline.open(QIODevice::ReadOnly)) {
            static const QRegularExpression type(QStringLiteral("--type=([a-z-]+)"));
            const auto m = type.match(QString::fromUtf8(cmdline.readAll().replace('\0', ' ')));
            kind = m.hasMatch() ? m.captured(1) : QStringLiteral("other");
        }
        out[kind] += bench::ProcessFigures::pssMiB(pid);
    }
    return out;
}

// The share of one core (in %) the shell's tree used over `ms`, and of it the shell process's.
struct CpuShare
{
    double tree = 0;
    double shell = 0;
};
CpuShare cpuShare(qint64 shell, int ms)
{
    const double tree = bench::ProcessFigures::cpuSeconds(shell);
    const double own = bench::ProcessFigures::cpuSeconds(shell, true);
    QThread::msleep(static_cast<unsigned long>(ms));
    return { (bench::ProcessFigures::cpuSeconds(shell) - tree) * 100000.0 / ms,
             (bench::ProcessFigures::cpuSeconds(shell, true) - own) * 100000.0 / ms };
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int minutes = bench::RobustnessRun::option(app.arguments(), "--minutes", 30, 2);
    testsupport::ShellSession session;
    if (!bench::RobustnessRun::startLoggedIn(session))
        return 1;
    const qint64 shell = session.shell()->processId();
    const auto press = [&](const QString& text) {
        const QString script = QStringLiteral("(function () { var b = Array.prototype.slice.call("
                                              "document.querySelectorAll('#app-12 .actions button')).filter("
                                              "function (x) { return x.textContent === '%1'; })[0]; "
                                              "if (!b) throw new Error('no button'); b.click(); })()")
                                   .arg(text);
        return testsupport::waitUntil([&] { return session.runIn(kCatalogue, script); }, 15000);
    };
    // The first install, so that every later minute reinstalls; then the page's steady calls.
    if (!press(QStringLiteral("安装"))
        || session.staged().trace().waitFor({ "catalogue-call", "uploadSuccess('12')" }, 60000).empty()) {
        std::fprintf(stderr, "the first install did not complete\n");
        return 1;
    }
    // The page's steady calls, on and off, and the state in which the levels are taken: no
    // calls, and no news popup (a push without messages closes it; each push replaces the
    // popup and its browser, so with one open the figure depends on whether the replaced one's
    // renderer has gone yet), 20 s after they ended.
    const auto pageCalls = [&](bool on) {
        return session.runIn(kCatalogue,
                             on ? QStringLiteral("window.__soak = setInterval(function () { "
                                                 "pm.GetMacAddressInfo(); }, 100), true")
                                : QStringLiteral("clearInterval(window.__soak), true"));
    };
    const auto rest = [&] {
        pageCalls(false);
        session.service().post(QStringLiteral("control/session/push"),
                               QByteArray("{\"phone\":\"13800000001\",\"messages\":[]}"));
        QThread::msleep(20000);
    };
    if (!pageCalls(true)) {
        std::fprintf(stderr, "the page did not start its calls\n");
        return 1;
    }
    // The events of the run: a news push every 10 s, a reinstall every minute, the page's calls
    // all the time. Between the events it measures the CPU, and every five minutes the PSS.
    int pushes = 0, reinstalls = 0, reinstallFailures = 0;
    std::vector<double> quietCpu;
    std::vector<double> pssSeries;
    const auto runEvents = [&](qint64 durationMs, bool measure) {
        QElapsedTimer clock;
        clock.start();
        int rounds = 0;
        qint64 nextInstall = 0;
        while (clock.elapsed() < durationMs && session.shell()->state() == QProcess::Running) {
            ++pushes;
            ++rounds;
            session.service().post(QStringLiteral("control/session/push"),
                                   QStringLiteral("{\"phone\":\"13800000001\",\"messages\":[{\"Id\":%1,\"Title\":"
                                                  "\"快报 %1\",\"Content\":\"长时间运行的第 %1 条消息。\"}]}")
                                       .arg(5000 + pushes)
                                       .toUtf8());
            if (clock.elapsed() >= nextInstall) {
                nextInstall += 60000;
                const std::size_t from = session.mark();
                ++reinstalls;
                if (!press(QStringLiteral("重新安装"))
                    || session.staged()
                           .trace()
                           .waitFor({ "catalogue-call", "uploadSuccess('12')" }, 30000, from)
                           .empty())
                    ++reinstallFailures;
            }
            // Between the events: from 3 s after the push to the next one (the page's calls go on).
            const qint64 next = qint64(rounds) * 10000;
            QThread::msleep(3000);
            const qint64 quiet = next - clock.elapsed() - 200;
            if (measure) {
                pssSeries.push_back(bench::ProcessFigures::pssTreeMiB(shell));
                if (quiet > 1000)
                    quietCpu.push_back(cpuShare(shell, static_cast<int>(quiet)).tree);
            }
            while (clock.elapsed() < next)
                QThread::msleep(20);
        }
    };
    // The first minute has every kind of event once, so that what is made on first use (the
    // news popup and its browser, the reinstall's paths) is there before the level is taken.
    runEvents(60000, false);
    rest();
    const Level start = level(shell);
    const std::map<QString, double> startKinds = pssByKind(shell);
    const int warmUpPushes = pushes;
    const int warmUpReinstalls = reinstalls;
    pageCalls(true);
    runEvents(qint64(minutes) * 60000, true);
    const bool alive = session.shell()->state() == QProcess::Running;
    // Everything stops: the page's calls, the pushes, the installs. Then the level and the idle
    // shell.
    rest();
    const Level after = alive ? level(shell) : Level {};
    const std::map<QString, double> afterKinds = alive ? pssByKind(shell) : std::map<QString, double> {};
    const CpuShare idle = alive ? cpuShare(shell, 30000) : CpuShare {};
    const bench::Figures quiet = bench::Figures::of(quietCpu);

    std::printf("soak                            %d min after a minute of warm-up, %d news pushes, %d reinstalls "
                "(%d failed)\n",
                minutes, pushes - warmUpPushes, reinstalls - warmUpReinstalls, reinstallFailures);
    std::printf("shell alive at the end          %s\n", alive ? "yes" : "NO");
    std::printf("PSS at rest (shell and browsers) %.1f MiB -> %.1f MiB (%+.1f %%)\n", start.pssMiB, after.pssMiB,
                start.pssMiB > 0 ? (after.pssMiB / start.pssMiB - 1) * 100 : 0.0);
    for (const auto& [kind, mib] : afterKinds) {
        const auto before = startKinds.find(kind);
        std::printf("    %-27s %.1f MiB -> %.1f MiB\n", qPrintable(kind),
                    before == startKinds.end() ? 0.0 : before->second, mib);
    }
    // The tree's PSS moves between states some 90 MiB apart whatever the time (Chromium's
    // renderers give memory back now and then), so single samples say little: the first five
    // minutes are set against the last five, sampled every 10 s, 3 s after a push.
    const std::size_t window = std::min<std::size_t>(30, pssSeries.size() / 2);
    const bench::Figures early = bench::Figures::of(std::vector<double>(pssSeries.begin(), pssSeries.begin() + window));
    const bench::Figures late = bench::Figures::of(std::vector<double>(pssSeries.end() - window, pssSeries.end()));
    std::printf("PSS, first against last %zu samples  peak %.1f -> %.1f MiB (%+.1f %%), median %.1f -> %.1f, lowest "
                "%.1f -> %.1f\n",
                window, early.max, late.max, early.max > 0 ? (late.max / early.max - 1) * 100 : 0.0, early.median,
                late.median, early.min, late.min);
    std::printf("PSS every 5 min (MiB)          ");
    for (std::size_t i = 0; i < pssSeries.size(); i += 30)
        std::printf(" %.1f", pssSeries[i]);
    std::printf("\n");
    std::printf("threads                         %d -> %d\n", start.threads, after.threads);
    std::printf("descriptors                     %d -> %d\n", start.descriptors, after.descriptors);
    std::printf("CPU between events (%% of core) %.2f / %.2f / %.2f (min / median / max, page calls on)\n", quiet.min,
                quiet.median, quiet.max);
    std::printf("CPU at rest (%% of a core)       %.2f, of it the shell process %.2f\n", idle.tree, idle.shell);
    const bool ok = alive && reinstallFailures == 0 && window > 0 && late.max <= early.max * 1.05
        && after.threads <= start.threads && after.descriptors <= start.descriptors && idle.tree < 1.0;
    std::printf("%s\n", ok ? "passed" : "FAILED");
    return ok ? 0 : 1;
}

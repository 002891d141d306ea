// The shell's start-up time, memory and page switch, against a bare Qt WebEngine program that
// opens the same pages (bench_bare_pages). Runs the installed programs (build/stage) against
// the dev service, logged in automatically, rounds interleaved.
//   kavren_bench_shell [--rounds N] [--switches N]
// Start-up: from starting kavrenbox to the load end of its start page (page 1); and the seller's
// path, from starting kavrenup (update check, hand-over to the shell) to the same point. The
// programs trace each step with its time (KAVREN_TRACE_TIMES): the medians show where it goes.
// Memory: proportional set size (PSS) of the program and all its child processes once every
// page has loaded, with the same Chromium flags on both sides.
// Page switch: a click on another page button until the new page is shown, with pages whose
// leave question answers at once; needs an X server (DISPLAY) and xdotool, else skipped.
#include "bench/BenchFigures.h"
#include "bench/ProcessFigures.h"
#include "tests/support/CopyTree.h"
#include "tests/support/ShellSession.h"
#include "tests/support/WaitUntil.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {

struct Stats
{
    std::vector<double> values;
    double min() const { return bench::Figures::of(values).min; }
    double max() const { return bench::Figures::of(values).max; }
    double median() const { return bench::Figures::of(values).median; }
};

void print(const char* what, const Stats& s, const char* unit)
{
    std::printf("%-34s %9.1f / %9.1f / %9.1f %s\n", what, s.min(), s.median(), s.max(), unit);
}

// The start-up steps as the programs trace them (KAVREN_TRACE_TIMES), each with its times since
// the program was started over the rounds: "<program> <event>" with the page for page loads.
class Steps
{
public:
    void add(const QString& trace, qint64 launched)
    {
        static const QRegularExpression line(QStringLiteral("^(\\S+) \\d+ (\\S+)(?: (\\S+))?.* @(\\d+)$"),
                                             QRegularExpression::MultilineOption);
        QStringList seen;
        auto it = line.globalMatch(trace);
        while (it.hasNext()) {
            const auto m = it.next();
            QString step = m.captured(1) + QLatin1Char(' ') + m.captured(2);
            if (m.captured(2) == QLatin1String("page-loaded"))
                step += QLatin1Char(' ') + QUrl(m.captured(3)).path();
            if (seen.contains(step)) // the first time each step happens
                continue;
            seen.append(step);
            if (!m_order.contains(step))
                m_order.append(step);
            m_times[step].push_back(static_cast<double>(m.captured(4).toLongLong() - launched));
        }
    }
    void print(const char* title) const
    {
        std::printf("%s (median ms since the start, in the order they happen):\n", title);
        QStringList order = m_order;
        std::sort(order.begin(), order.end(), [&](const QString& a, const QString& b) {
            return bench::Figures::of(m_times.at(a)).median < bench::Figures::of(m_times.at(b)).median;
        });
        for (const QString& step : order)
            std::printf("  %7.0f  %s\n", bench::Figures::of(m_times.at(step)).median, qPrintable(step));
    }

private:
    QStringList m_order;
    std::map<QString, std::vector<double>> m_times;
};

QString readTrace(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class Bench
{
public:
    explicit Bench(QString stage)
        : m_stage(std::move(stage))
    {
    }
    ~Bench()
    {
        m_service.kill();
        m_service.waitForFinished(5000);
    }

    bool startService()
    {
        m_service.setProgram(m_stage + QStringLiteral("/kavren-devservice"));
        m_service.setArguments({ QStringLiteral("--http-port"), QStringLiteral("0"), QStringLiteral("--session-port"),
                                 QStringLiteral("0"), QStringLiteral("--pages"), m_pages.path() });
        m_service.setProcessChannelMode(QProcess::MergedChannels);
        m_service.start();
        const bool ready = testsupport::waitUntil(
            [&] {
                m_service.waitForReadyRead(50);
                m_serviceOut += m_service.readAll();
                return m_serviceOut.contains("http=") || m_serviceOut.contains("ready");
            },
            15000);
        const QRegularExpression ports(QStringLiteral("http(?:-port)?[= ](\\d+).*session(?:-port)?[= ](\\d+)"));
        const auto m = ports.match(QString::fromUtf8(m_serviceOut));
        if (!ready || !m.hasMatch()) {
            std::fprintf(stderr, "the dev service did not start: %s\n", m_serviceOut.constData());
            return false;
        }
        m_httpPort = m.captured(1).toInt();
        m_sessionPort = m.captured(2).toInt();
        QObject::connect(&m_service, &QProcess::readyRead, [&] { m_service.readAll(); });
        return true;
    }

    // Pages of the same paths whose questions answer at once, so the switch measures the shell;
    // and the login page without its pause before an automatic login (the demo page lets the
    // seller read "正在自动登录…" for 300 ms, a wait of the page's own that the bare program has
    // no counterpart of).
    bool writePages()
    {
        const QString source = m_stage + QStringLiteral("/devservice/pages");
        if (!testsupport::copyTree(source, m_pages.path()))
            return false;
        QFile login(m_pages.path() + QStringLiteral("/Account/Login.html"));
        if (!login.open(QIODevice::ReadWrite))
            return false;
        QByteArray text = login.readAll();
        const QByteArray pause = "setTimeout(login, 300);";
        if (!text.contains(pause)) {
            std::fprintf(stderr, "the login page no longer pauses with \"%s\": update the bench\n", pause.constData());
            return false;
        }
        text.replace(pause, "setTimeout(login, 0);");
        login.resize(0);
        login.write(text);
        login.close();
        const QByteArray quick = "<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\"></head><body>"
                                 "<p>bench</p><script>window.pmw={ToolbarTop_SelectIndexChanging:function(){return "
                                 "true;}};function showmain(){}</script></body></html>";
        for (const char* path :
             { "RIRororiva/Index", "Course/Index", "Service/Index", "UserCenter", "GoldExchange/Index" }) {
            QFile page(m_pages.path() + QLatin1Char('/') + QLatin1String(path) + QStringLiteral(".html"));
            if (!m_quickPages)
                continue;
            if (!page.open(QIODevice::WriteOnly))
                return false;
            page.write(quick);
        }
        return true;
    }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_httpPort); }

    // One start in a fresh copy of the program folder, of the shell alone ("kavrenbox /start") or
    // of the seller's path ("kavrenup", which checks for an update and starts the shell); fills
    // start-up ms, PSS, and the time of each traced start-up step since the start.
    bool runShell(bool throughUpdater, double* startMs, double* pssMiB, Steps* steps, std::vector<double>* switches,
                  int switchCount)
    {
        QTemporaryDir dir;
        const QString app = dir.filePath(QStringLiteral("app"));
        if (!testsupport::copyTree(m_stage, app))
            return false;
        if (!testsupport::ShellSession::writeAutoLoginFiles(app))
            return false;
        const QString trace = dir.filePath(QStringLiteral("trace.log"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KAVREN_TRACE_FILE"), trace);
        env.insert(QStringLiteral("KAVREN_TRACE_TIMES"), QStringLiteral("1"));
        env.insert(QStringLiteral("KAVREN_BASE_URL"), base());
        env.insert(QStringLiteral("KAVREN_SESSION_PORT"), QString::number(m_sessionPort));
        env.insert(QStringLiteral("HOME"), dir.path());
        env.insert(QStringLiteral("TMPDIR"), dir.path());
        QDir(dir.path()).mkpath(QStringLiteral("runtime"));
        QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
        QProcess shell;
        shell.setProcessEnvironment(env);
        shell.setProgram(app + (throughUpdater ? QStringLiteral("/kavrenup") : QStringLiteral("/kavrenbox")));
        shell.setArguments(throughUpdater ? QStringList() : QStringList { QStringLiteral("/start") });
        shell.setStandardOutputFile(QProcess::nullDevice());
        shell.setStandardErrorFile(QProcess::nullDevice());
        QElapsedTimer started;
        started.start();
        const qint64 launched = QDateTime::currentMSecsSinceEpoch();
        shell.start();
        const QString page1 = QStringLiteral("page-loaded ") + base() + QStringLiteral("RIRororiva/Index");
        bool ok = testsupport::waitUntil([&] { return readTrace(trace).contains(page1); }, 60000);
        *startMs = static_cast<double>(started.elapsed());
        const QStringList paths { QStringLiteral("Course/Index"), QStringLiteral("Service/Index"),
                                  QStringLiteral("UserCenter"), QStringLiteral("GoldExchange/Index"),
                                  QStringLiteral("Messages") };
        ok = ok
            && testsupport::waitUntil(
                 [&] {
                     const QString t = readTrace(trace);
                     return std::all_of(paths.begin(), paths.end(),
                                        [&](const QString& p) { return t.contains(base() + p); });
                 },
                 60000);
        QThread::msleep(1500); // let the pages settle as the bare program's do
        // The updater has handed over and ended: the shell is the tree to measure.
        *pssMiB = bench::ProcessFigures::pssTreeMiB(throughUpdater ? shellPid(app) : shell.processId());
        if (steps)
            steps->add(readTrace(trace), launched);
        if (ok && switches && switchCount > 0)
            measureSwitches(trace, switchCount, switches);
        shell.kill();
        shell.waitForFinished(5000);
        QProcess::execute(QStringLiteral("pkill"), { QStringLiteral("-f"), app });
        return ok;
    }

    static qint64 shellPid(const QString& app)
    {
        QProcess pgrep;
        pgrep.start(QStringLiteral("pgrep"), { QStringLiteral("-f"), app + QStringLiteral("/kavrenbox") });
        pgrep.waitForFinished(5000);
        return QString::fromUtf8(pgrep.readAllStandardOutput()).split(QLatin1Char('\n')).first().toLongLong();
    }

    bool runBare(const QString& bare, double* startMs, double* pssMiB)
    {
        QTemporaryDir profile;
        QProcess process;
        process.setProgram(bare);
        process.setArguments({ base(), profile.path() });
        QElapsedTimer started;
        started.start();
        process.start();
        QByteArray out;
        bool page1 = false;
        const bool ok = testsupport::waitUntil(
            [&] {
                process.waitForReadyRead(20);
                out += process.readAll();
                if (!page1 && out.contains("page1")) {
                    page1 = true;
                    *startMs = static_cast<double>(started.elapsed());
                }
                return out.contains("ready");
            },
            60000);
        QThread::msleep(1500);
        *pssMiB = bench::ProcessFigures::pssTreeMiB(process.processId());
        process.kill();
        process.waitForFinished(5000);
        return ok && page1;
    }

    void setQuickPages(bool quick) { m_quickPages = quick; }

private:
    // Clicks page 2 and page 3 in turn and reads how long each switch took in the shell (from the
    // click to the new page shown, the leave question included).
    void measureSwitches(const QString& trace, int count, std::vector<double>* out)
    {
        QProcess search;
        search.start(QStringLiteral("xdotool"),
                     { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                       QStringLiteral("^Kavren工具箱$") });
        search.waitForFinished(5000);
        const QString window = QString::fromUtf8(search.readAllStandardOutput()).split(QLatin1Char('\n')).first();
        if (window.isEmpty())
            return;
        static const QRegularExpression took(QStringLiteral(" page-switch (\\d+) us"));
        int seen = 0;
        for (int i = 0; i < count; ++i) {
            const int page = 2 + i % 2;
            QProcess::execute(QStringLiteral("xdotool"),
                              { QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                                QString::number(30 + (page - 1) * 127 + 51), QStringLiteral("55"),
                                QStringLiteral("click"), QStringLiteral("1") });
            testsupport::waitUntil([&] { return readTrace(trace).count(took) > seen; }, 5000);
            seen = readTrace(trace).count(took);
        }
        auto it = took.globalMatch(readTrace(trace));
        while (it.hasNext())
            out->push_back(it.next().captured(1).toDouble() / 1000.0);
    }

    QString m_stage;
    QTemporaryDir m_pages;
    QProcess m_service;
    QByteArray m_serviceOut;
    int m_httpPort = 0;
    int m_sessionPort = 0;
    bool m_quickPages = false;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int rounds = 5;
    int switchCount = 40;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--rounds"))
            rounds = std::max(1, args.at(i + 1).toInt());
        if (args.at(i) == QLatin1String("--switches"))
            switchCount = args.at(i + 1).toInt();
    }
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    const bool haveDisplay = !qEnvironmentVariableIsEmpty("DISPLAY");
    if (!haveDisplay)
        qputenv("QT_QPA_PLATFORM", "offscreen");

    Bench bench(QStringLiteral(KAVREN_STAGE_DIR));
    bench.setQuickPages(true);
    if (!bench.writePages() || !bench.startService())
        return 1;

    Stats shellStart, pathStart, bareStart, shellPss, barePss, switches;
    Steps shellSteps, pathSteps;
    for (int round = 0; round < rounds; ++round) {
        double ms = 0, pss = 0;
        if (bench.runShell(false, &ms, &pss, &shellSteps, haveDisplay && round == 0 ? &switches.values : nullptr,
                           switchCount)) {
            shellStart.values.push_back(ms);
            shellPss.values.push_back(pss);
        }
        if (bench.runShell(true, &ms, &pss, &pathSteps, nullptr, 0))
            pathStart.values.push_back(ms);
        if (bench.runBare(QStringLiteral(KAVREN_BARE_PAGES), &ms, &pss)) {
            bareStart.values.push_back(ms);
            barePss.values.push_back(pss);
        }
    }
    if (shellStart.values.empty() || bareStart.values.empty()) {
        std::fprintf(stderr, "no complete round\n");
        return 1;
    }
    std::printf("%d rounds, min / median / max\n", rounds);
    print("shell: start to page 1 loaded", shellStart, "ms");
    print("bare program: start to page 1", bareStart, "ms");
    std::printf("  -> start-up ratio (medians) %.2f   (goal: at most 1.3)\n", shellStart.median() / bareStart.median());
    if (!pathStart.values.empty()) {
        print("kavrenup: start to page 1 loaded", pathStart, "ms");
        std::printf("  -> whole path ratio (medians) %.2f   (goal: at most 1.5)\n",
                    pathStart.median() / bareStart.median());
    }
    print("shell: PSS, all pages loaded", shellPss, "MiB");
    print("bare program: PSS", barePss, "MiB");
    std::printf("  -> memory ratio (medians) %.2f   (goal: at most 1.15)\n", shellPss.median() / barePss.median());
    shellSteps.print("shell alone, step by step");
    pathSteps.print("kavrenup to page 1, step by step");
    if (!switches.values.empty())
        print("page switch, click to page shown", switches, "ms");
    else
        std::printf("page switch: needs DISPLAY and xdotool (run under xvfb-run)\n");
    return 0;
}

// The updater's start when no update is due: from kavrenup starting to it having started the
// shell and ended, against a bare program that does only the exchange (connect, one frame each
// way) and starts a process. The shell here is a small program padded to the real shell's
// size, so the client digest costs what it costs a seller. Both run against the dev service's
// session port in this process.
// Usage: updater_bench [ROUNDS]
#include "bench/BenchFigures.h"
#include "devservice/DevLog.h"
#include "devservice/SessionServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

double runOnce(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForFinished(20000) || process.exitCode() != 1) {
        std::fprintf(stderr, "%s ended with %d: %s\n", qPrintable(program), process.exitCode(),
                     process.readAllStandardError().constData());
        return -1;
    }
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 20;

    devservice::DevLog log({});
    devservice::SessionServer session(log);
    std::string error;
    if (!session.start("127.0.0.1", 0, &error)) {
        std::fprintf(stderr, "session port: %s\n", error.c_str());
        return 1;
    }

    // A folder like the installed one: the updater, and a shell of the real one's size.
    QTemporaryDir folder;
    const QString updater = folder.filePath(QStringLiteral("kavrenup"));
    const QString shell = folder.filePath(QStringLiteral("kavrenbox"));
    QFile::copy(QStringLiteral(KAVREN_UPDATER), updater);
    QFile::copy(QStringLiteral(KAVREN_SHELL_STAND_IN), shell);
    {
        QFile padded(shell);
        padded.open(QIODevice::Append);
        const qint64 realSize = QFileInfo(QStringLiteral(KAVREN_SHELL)).size();
        padded.write(QByteArray(static_cast<int>(std::max<qint64>(0, realSize - padded.size())), '\x5a'));
    }
    QFile::setPermissions(shell, QFile::permissions(shell) | QFileDevice::ExeOwner);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KAVREN_SERVICE_HOST"), QStringLiteral("127.0.0.1"));
    environment.insert(QStringLiteral("KAVREN_SESSION_PORT"), QString::number(session.port()));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.path());

    std::vector<double> updaterMs;
    std::vector<double> bareMs;
    for (int round = 0; round < rounds; ++round) {
        const double u = runOnce(updater, {}, environment);
        const double b = runOnce(QStringLiteral(KAVREN_BARE_UPDATE_CHECK), { QString::number(session.port()), shell },
                                 environment);
        if (u < 0 || b < 0)
            return 1;
        updaterMs.push_back(u);
        bareMs.push_back(b);
    }
    const bench::Figures u = bench::Figures::of(updaterMs);
    const bench::Figures b = bench::Figures::of(bareMs);
    std::printf("updater start to hand-over (%d rounds, shell of %lld bytes)\n", rounds,
                static_cast<long long>(QFileInfo(shell).size()));
    std::printf("  kavrenup          min %7.1f  median %7.1f  max %7.1f ms\n", u.min, u.median, u.max);
    std::printf("  bare exchange     min %7.1f  median %7.1f  max %7.1f ms\n", b.min, b.median, b.max);
    std::printf("  -> ratio of the medians %.2f, difference %.1f ms\n", u.median / b.median, u.median - b.median);
    session.stop();
    return 0;
}

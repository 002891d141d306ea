/*
 * Runs the staged dev service as a child process and learns its ports from its own output. The
 * constructor starts it with port 0 for both listeners and polls its output file for the ready
 * line. The ports parsed from that line drive ok(), baseUrl(), post() and configure(), so nothing
 * that talks to the service works before that line was seen. log() and waitForLog() reread the log
 * file on every call.
 */
#include "tests/support/DevServiceProcess.h"

#include "tests/support/StagedPrograms.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

namespace testsupport {

DevServiceProcess::DevServiceProcess(StagedPrograms& staged, const QStringList& extraArguments)
    : m_logPath(staged.dir() + QStringLiteral("/../devservice.log"))
{
    m_process.setProcessEnvironment(staged.environment());
    // Its output goes to a file, not a pipe: a pipe that the test does not drain (it sleeps or
    // waits without an event loop) fills after some 64 KiB of log lines, and the service then
    // blocks in the middle of a request with its log's lock held.
    const QString outputPath = staged.dir() + QStringLiteral("/../devservice.out");
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.setStandardOutputFile(outputPath);
    m_process.start(staged.file(QStringLiteral("kavren-devservice")),
                    QStringList { QStringLiteral("--http-port"), QStringLiteral("0"), QStringLiteral("--session-port"),
                                  QStringLiteral("0"), QStringLiteral("--log"), m_logPath }
                        + extraArguments);
    // If the program cannot start within 10 s, both ports stay 0 and ok() is false.
    if (!m_process.waitForStarted(10000))
        return;
    // "kavren-devservice ready http=N session=M"
    static const QRegularExpression ready(QStringLiteral("ready http=(\\d+) session=(\\d+)"));
    QElapsedTimer timer;
    timer.start();
    QFile output(outputPath);
    // The loop rereads the whole file from the start on each pass, since the ready line may arrive
    // in pieces. It stops on a match, when the process exits, or after 15 s. Example:
    // "kavren-devservice ready http=41000 session=41001" gives ports 41000 and 41001.
    while (timer.elapsed() < 15000 && m_process.state() == QProcess::Running) {
        if (output.isOpen() || output.open(QIODevice::ReadOnly)) {
            output.seek(0);
            const auto match = ready.match(QString::fromUtf8(output.readAll()));
            if (match.hasMatch()) {
                m_httpPort = match.captured(1).toInt();
                m_sessionPort = match.captured(2).toInt();
                break;
            }
        }
        QThread::msleep(20);
    }
}

DevServiceProcess::~DevServiceProcess()
{
    m_process.terminate();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
}

QString DevServiceProcess::log() const
{
    QFile file(m_logPath);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString DevServiceProcess::waitForLog(const QStringList& texts, int timeoutMs) const
{
    QElapsedTimer timer;
    timer.start();
    // Checks at least once, even with a zero timeout. Each pass returns the first log line that
    // contains all the texts, so an empty list matches the first line.
    do {
        const QStringList lines = log().split(QLatin1Char('\n'));
        for (const QString& line : lines) {
            bool all = true;
            for (const QString& t : texts)
                all = all && line.contains(t);
            if (all)
                return line;
        }
        QThread::msleep(50);
    } while (timer.elapsed() < timeoutMs);
    return {};
}

QByteArray DevServiceProcess::post(const QString& path, const QByteArray& json) const
{
    // The body goes through standard input: one argument may hold at most 128 KiB.
    QProcess curl;
    curl.start(QStringLiteral("curl"),
               { QStringLiteral("-s"), QStringLiteral("-X"), QStringLiteral("POST"), QStringLiteral("-H"),
                 QStringLiteral("Content-Type: application/json"), QStringLiteral("--data-binary"),
                 QStringLiteral("@-"), baseUrl() + path.mid(path.startsWith(QLatin1Char('/')) ? 1 : 0) });
    curl.write(json);
    // Closing the write channel ends curl's standard input, so curl can send the body. The result
    // is whatever curl printed within 15 s, which is empty when nothing came back.
    curl.closeWriteChannel();
    curl.waitForFinished(15000);
    return curl.readAllStandardOutput();
}

void DevServiceProcess::kill()
{
    m_process.kill();
    m_process.waitForFinished(5000);
}

void DevServiceProcess::configure(StagedPrograms& staged) const
{
    staged.environment().insert(QStringLiteral("KAVREN_BASE_URL"), baseUrl());
    staged.environment().insert(QStringLiteral("KAVREN_SESSION_PORT"), QString::number(m_sessionPort));
}

} // namespace testsupport

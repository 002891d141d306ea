/*
 * Starts the built dev service as its own process with both ports set to 0, learns the ports it
 * got from its ready line on standard output, and then drives it: two update checks on the session
 * port, a state query on the HTTP port, and checks of its output and log file after it is
 * terminated.
 */
#include "tests/session/SessionTestSupport.h"

#include "session/UpdateCheckRequest.h"
#include "session/UpdateExchange.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <httplib.h>

#include <gtest/gtest.h>

namespace {

using namespace sessiontest;

// The built program: its ready line names both ports, its session port answers, and it logs
// one line per received command.
TEST(DevServiceProgram, ReadyLineNamesTheSessionPortThatAnswers)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess program;
    // The macro gives the built program's path.
    program.setProgram(QStringLiteral(KAVREN_DEVSERVICE_EXE));
    // Update checks must carry the MD5 of the shell program it is given.
    QFile shell(dir.filePath(QStringLiteral("kavrenbox")));
    ASSERT_TRUE(shell.open(QIODevice::WriteOnly));
    shell.write("the shell program");
    shell.close();
    // Port 0 lets the program take free ports, which its ready line then reports.
    program.setArguments({ QStringLiteral("--http-port"), QStringLiteral("0"), QStringLiteral("--session-port"),
                           QStringLiteral("0"), QStringLiteral("--log"), dir.filePath(QStringLiteral("dev.log")),
                           QStringLiteral("--shell"), shell.fileName() });
    program.start();
    ASSERT_TRUE(program.waitForStarted(5000));

    QByteArray output;
    const QRegularExpression ready(QStringLiteral("kavren-devservice ready http=(\\d+) session=(\\d+)"));
    QRegularExpressionMatch match;
    const Clock::time_point start = Clock::now();
    // Matches against everything read so far, because the ready line may arrive in pieces; gives
    // up after 10 s and prints what was read.
    while (!(match = ready.match(QString::fromUtf8(output))).hasMatch() && msSince(start) < 10000) {
        program.waitForReadyRead(200);
        output += program.readAllStandardOutput();
    }
    ASSERT_TRUE(match.hasMatch()) << output.constData();
    const int httpPort = match.captured(1).toInt();
    const auto sessionPort = static_cast<quint16>(match.captured(2).toInt());
    EXPECT_GT(httpPort, 0);
    EXPECT_GT(sessionPort, 0);

    session::UpdateCheckRequest request;
    request.version = QStringLiteral("2.1.2");
    // The first digest is the MD5 of the shell file's exact content and must validate; the other
    // must not.
    for (const auto& [digest, valid] :
         { std::pair { QByteArray("the shell program"), true }, std::pair { QByteArray("another program"), false } }) {
        request.clientMd5 = QString::fromLatin1(QCryptographicHash::hash(digest, QCryptographicHash::Md5).toHex());
        session::UpdateExchange exchange;
        // run returns a positive count when an answer came back.
        EXPECT_GT(exchange.run(kLoopback, sessionPort, request.toJson()), 0);
        EXPECT_TRUE(exchange.answer().contains(valid ? "\"ValidateResult\":true" : "\"ValidateResult\":false"))
            << exchange.answer().constData();
    }

    httplib::Client client("127.0.0.1", httpPort);
    const auto state = client.Get("/control/session/state");
    ASSERT_TRUE(state);
    // The HTTP state reports the same session port the ready line named.
    EXPECT_EQ(parseJson(state->body)["port"].asInt(), sessionPort);

    program.terminate();
    ASSERT_TRUE(program.waitForFinished(5000));
    output += program.readAllStandardOutput();
    // The program prints each received command with its connection number; the first update check
    // came on connection 1.
    EXPECT_NE(output.indexOf("session recv connection=1 {\"ClientMD5\""), -1) << output.constData();
    QFile log(dir.filePath(QStringLiteral("dev.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The log file holds the request text, including its fixed StartUpFileName.
    EXPECT_NE(log.readAll().indexOf("\"StartUpFileName\":\"kavrenup.exe\""), -1);
}

} // namespace

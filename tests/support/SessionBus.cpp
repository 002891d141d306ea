/*
 * Starts dbus-daemon in the foreground, reads its standard output for up to 10 s until the first
 * newline, and keeps the trimmed text before that newline as the address. The destructor
 * terminates the daemon and kills it if it is still running after 5 s.
 */
#include "tests/support/SessionBus.h"

#include <QElapsedTimer>

namespace testsupport {

SessionBus::SessionBus()
{
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1") });
    QElapsedTimer timer;
    timer.start();
    QByteArray out;
    while (timer.elapsed() < 10000 && m_daemon.state() != QProcess::NotRunning) {
        m_daemon.waitForReadyRead(100);
        out += m_daemon.readAllStandardOutput();
        const int end = out.indexOf('\n');
        if (end > 0) {
            m_address = QString::fromUtf8(out.left(end)).trimmed();
            return;
        }
    }
}

SessionBus::~SessionBus()
{
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(5000))
        m_daemon.kill();
    m_daemon.waitForFinished(3000);
}

} // namespace testsupport

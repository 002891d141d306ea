// Process operations that depend on Linux: liveness from /proc and waiting through a pidfd.
#include "platform/Process.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace platform {

bool Process::isRunning(qint64 pid)
{
    if (pid <= 0)
        return false;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM)
        return false;
    // A zombie has ended; it only waits for its parent to collect it.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close < 0 || text.mid(close + 2, 1) != "Z";
}

void Process::waitForExit(qint64 pid)
{
    if (pid <= 0)
        return;
    // A pidfd cannot be fooled by a reused process number; kernels without one are polled.
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
    if (fd >= 0) {
        pollfd p { fd, POLLIN, 0 };
        while (::poll(&p, 1, -1) < 0 && errno == EINTR) { }
        ::close(fd);
        return;
    }
    while (isRunning(pid))
        ::usleep(100 * 1000);
}

} // namespace platform

/*
 * Lists processes by scanning /proc for numeric directories and reading each exe link, skipping
 * this process and any process whose link cannot be read. Ending a process sends it a signal, and
 * liveness is left to Process::isRunning.
 */
#include "platform/linux/ProcProcessTable.h"

#include "platform/Process.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <csignal>
#include <sys/types.h>

namespace platform {

QList<ProcessEntry> ProcProcessTable::processes() const
{
    const qint64 self = QCoreApplication::applicationPid();
    QList<ProcessEntry> list;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid || pid == self)
            continue;
        const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
        if (!exe.isEmpty())
            list.append(ProcessEntry { pid, exe });
    }
    return list;
}

bool ProcProcessTable::terminate(qint64 pid, bool force)
{
    // A zero or negative pid would make kill signal a process group or every permitted process, so
    // such values are refused.
    if (pid <= 0)
        return false;
    return ::kill(static_cast<pid_t>(pid), force ? SIGKILL : SIGTERM) == 0;
}

bool ProcProcessTable::isRunning(qint64 pid) const
{
    return Process::isRunning(pid);
}

} // namespace platform

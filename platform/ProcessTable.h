#pragma once

#include <QList>
#include <QString>

namespace platform {

// A running process: its number and the absolute path of its program file.
struct ProcessEntry
{
    qint64 pid = 0;
    QString executable;
};

// The machine's processes, as far as this user may see and end them.
class ProcessTable
{
public:
    virtual ~ProcessTable() = default;

    // Every process except the caller itself.
    virtual QList<ProcessEntry> processes() const = 0;
    // Asks the process to end (force: end it at once); false when it cannot be signalled.
    virtual bool terminate(qint64 pid, bool force) = 0;
    virtual bool isRunning(qint64 pid) const = 0;

    // Ends every process whose program file is `imageName` directly inside `folder` (compared
    // as canonical paths, so a process of the same name elsewhere is never touched). Bounded:
    // at most `passes` scans; the first pass asks politely, later ones force. Returns how many
    // processes were signalled.
    int terminateInFolder(const QString& folder, const QString& imageName, int passes = 4,
                          int waitBetweenPassesMs = 300);
};

// Where processes cannot be listed: there is nothing to end.
class NoProcessTable : public ProcessTable
{
public:
    QList<ProcessEntry> processes() const override { return {}; }
    bool terminate(qint64, bool) override { return false; }
    bool isRunning(qint64) const override { return false; }
};

} // namespace platform

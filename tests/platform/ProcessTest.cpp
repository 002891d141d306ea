// Starting programs, and ending an app's processes by the folder its program lies in.
#include "platform/Process.h"
#include "platform/ProcessTable.h"
#include "platform/linux/ProcProcessTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

#include <gtest/gtest.h>

namespace {

using platform::Process;

TEST(Process, ExecutableNameHasNoSuffixOnLinux)
{
    // On Linux the base name comes back unchanged.
    EXPECT_EQ(Process::executableName(QStringLiteral("kavrenbox")), QStringLiteral("kavrenbox"));
}

// Polls every 20 ms until the process is gone or the timeout passes; returns whether it has ended.
bool waitUntilEnded(qint64 pid, int timeoutMs = 5000)
{
    QElapsedTimer t;
    t.start();
    while (Process::isRunning(pid) && t.elapsed() < timeoutMs)
        QThread::msleep(20);
    return !Process::isRunning(pid);
}

TEST(ProcessTable, EndsOnlyProcessesWhoseProgramLiesInTheAppFolder)
{
    // The same program name in the app's folder and in another folder: only the app's go.
    QTemporaryDir dir;
    const QString image = QStringLiteral("kavren-sleeper");
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("app")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("elsewhere")));
    const QString inApp = dir.filePath(QStringLiteral("app/") + image);
    const QString outside = dir.filePath(QStringLiteral("elsewhere/") + image);
    for (const QString& path : { inApp, outside }) {
        // Copies of the same program under the same name, so only their folder tells them apart.
        ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), path));
        QFile::setPermissions(path, QFile::ExeOwner | QFile::ReadOwner);
    }

    qint64 a = 0, b = 0, other = 0;
    // Each copy sleeps 30 s, long enough to outlive the checks; its pid comes back through the
    // last argument.
    ASSERT_TRUE(Process::startDetached(inApp, { QStringLiteral("30") }, {}, &a));
    ASSERT_TRUE(Process::startDetached(inApp, { QStringLiteral("30") }, {}, &b));
    ASSERT_TRUE(Process::startDetached(outside, { QStringLiteral("30") }, {}, &other));
    platform::ProcProcessTable table;
    QElapsedTimer t;
    t.start();
    // Wait until /proc shows all three as our copies of sleep.
    while (t.elapsed() < 5000) {
        int seen = 0;
        // Counts entries whose executable path ends with the copied name. After 5 s the loop gives
        // up without failing and leaves the checks to report.
        const QList<platform::ProcessEntry> all = table.processes();
        for (const platform::ProcessEntry& p : all)
            seen += p.executable.endsWith(image) ? 1 : 0;
        if (seen == 3)
            break;
        QThread::msleep(20);
    }

    // Both copies in the app folder are ended and the one elsewhere is left running.
    EXPECT_EQ(table.terminateInFolder(dir.filePath(QStringLiteral("app")), image), 2);
    EXPECT_TRUE(waitUntilEnded(a));
    EXPECT_TRUE(waitUntilEnded(b));
    EXPECT_TRUE(Process::isRunning(other)) << "a program of the same name elsewhere stays";
    EXPECT_EQ(table.terminateInFolder(dir.filePath(QStringLiteral("app")), image), 0) << "nothing left to end";
    // A folder that does not exist matches no process.
    EXPECT_EQ(table.terminateInFolder(dir.filePath(QStringLiteral("missing")), image), 0);
    ::kill(static_cast<pid_t>(other), SIGKILL);
}

// A process table whose processes ignore polite requests, as a hung app does.
class StubbornTable : public platform::ProcessTable
{
public:
    // Only a forced terminate removes a process from entries, so polite requests change nothing.
    // Every request is recorded as "pid:term" or "pid:kill".
    QList<platform::ProcessEntry> entries;
    QStringList requests;
    QList<platform::ProcessEntry> processes() const override { return entries; }
    bool terminate(qint64 pid, bool force) override
    {
        requests.append(QStringLiteral("%1:%2").arg(pid).arg(force ? QStringLiteral("kill") : QStringLiteral("term")));
        if (force)
            entries.removeIf([pid](const platform::ProcessEntry& e) { return e.pid == pid; });
        return true;
    }
    bool isRunning(qint64 pid) const override
    {
        return std::any_of(entries.begin(), entries.end(),
                           [pid](const platform::ProcessEntry& e) { return e.pid == pid; });
    }
};

TEST(ProcessTable, AsksPolitelyThenForcesAndStopsAfterItsPasses)
{
    QTemporaryDir dir;
    const QString exe = QDir(dir.path()).canonicalPath() + QStringLiteral("/tool");
    StubbornTable table;
    table.entries = { { 11, exe }, { 12, QStringLiteral("/usr/bin/tool") } };
    // Only pid 11 lies in the folder; /usr/bin/tool is never asked. The expected result, 2,
    // matches the two requests recorded.
    EXPECT_EQ(table.terminateInFolder(dir.path(), QStringLiteral("tool"), 4, 0), 2);
    EXPECT_EQ(table.requests, (QStringList { QStringLiteral("11:term"), QStringLiteral("11:kill") }));

    // A process that survives even the forced end: the passes are bounded.
    class Immortal : public StubbornTable
    {
    public:
        // Never removes the entry, so isRunning stays true after every request.
        bool terminate(qint64 pid, bool force) override
        {
            requests.append(QStringLiteral("%1:%2").arg(pid).arg(force ? 1 : 0));
            return true;
        }
    } immortal;
    immortal.entries = { { 21, exe } };
    // With a limit of 3, exactly three requests are made and the call returns instead of looping
    // for ever.
    EXPECT_EQ(immortal.terminateInFolder(dir.path(), QStringLiteral("tool"), 3, 0), 3);
    EXPECT_EQ(immortal.requests.size(), 3);
}

} // namespace

#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// Starting programs and watching them.
class Process
{
public:
    // The file name of one of our programs on this system (".exe" on Windows, nothing on Linux).
    static QString executableName(const QString& baseName);
    // The whole command line as one text (arguments joined by blanks, the program first).
    static QString commandLine();
    // Starts the program on its own (it outlives us); its standard streams go nowhere.
    static bool startDetached(const QString& program, const QStringList& arguments,
                              const QString& workingDirectory = {}, qint64* pid = nullptr);
    static bool isRunning(qint64 pid);
    // Returns once the process has ended.
    static void waitForExit(qint64 pid);
    // Ends this process at once with `code`: output flushed, no destructors or exit handlers
    // run (the browser processes and threads are not torn down one by one).
    [[noreturn]] static void endNow(int code);
};

} // namespace platform

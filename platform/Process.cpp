#include "platform/Process.h"

#include <QCoreApplication>
#include <QProcess>

#include <cstdio>
#include <cstdlib>

namespace platform {

QString Process::executableName(const QString& baseName)
{
    // The build passes the system's suffix for programs.
    return baseName + QStringLiteral(KAVREN_EXECUTABLE_SUFFIX);
}

void Process::endNow(int code)
{
    std::fflush(nullptr);
    std::_Exit(code);
}

QString Process::commandLine()
{
    return QCoreApplication::arguments().join(QLatin1Char(' '));
}

bool Process::startDetached(const QString& program, const QStringList& arguments, const QString& workingDirectory,
                            qint64* pid)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    // Children must not inherit our standard streams (a test harness waits for them to close).
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached(pid);
}

} // namespace platform

/*
 * Ends the processes running one program in one folder, in bounded passes: each pass lists the
 * processes, picks those whose cleaned program path equals the wanted one, signals them (politely
 * on the first pass, forcibly after that), then polls until they are gone or the wait runs out.
 */
#include "platform/ProcessTable.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

namespace platform {

int ProcessTable::terminateInFolder(const QString& folder, const QString& imageName, int passes,
                                    int waitBetweenPassesMs)
{
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    // A folder that does not exist has an empty canonical path, so nothing is matched and 0 is
    // returned.
    if (canonicalFolder.isEmpty() || imageName.isEmpty())
        return 0;
    const QString wanted = QDir::cleanPath(canonicalFolder + QLatin1Char('/') + imageName);
    int signalled = 0;
    for (int pass = 0; pass < passes; ++pass) {
        QList<qint64> found;
        const QList<ProcessEntry> all = processes();
        for (const ProcessEntry& p : all) {
            if (QDir::cleanPath(p.executable) == wanted)
                found.append(p.pid);
        }
        if (found.isEmpty())
            break;
        for (qint64 pid : found) {
            // This counts signals, not processes: a process that survives one pass is signalled
            // and counted again, so two passes over one stubborn process return 2.
            if (terminate(pid, pass > 0))
                ++signalled;
        }
        // Give them a moment to go before looking again.
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < waitBetweenPassesMs) {
            bool anyLeft = false;
            for (qint64 pid : found)
                anyLeft = anyLeft || isRunning(pid);
            if (!anyLeft)
                break;
            QThread::msleep(20);
        }
    }
    return signalled;
}

} // namespace platform

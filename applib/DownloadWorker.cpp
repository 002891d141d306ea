#include "applib/DownloadWorker.h"

#include "applib/AppDownloadTask.h"
#include "applib/AppKind.h"
#include "applib/AppLauncher.h"
#include "applib/AppPageCalls.h"
#include "applib/ArchiveExtractor.h"
#include "applib/DownloadFile.h"
#include "applib/DownloadScheduler.h"
#include "applib/PathClaims.h"
#include "applib/VersionRecords.h"
#include "platform/Trace.h"

#include <QDir>
#include <QFile>

namespace applib {

DownloadWorker::DownloadWorker(AppFolders folders, PathClaims& claims, AppLauncher& launcher, Send send,
                               int retryDelayMs, int monitorEndWaitMs)
    : m_folders(std::move(folders))
    , m_claims(claims)
    , m_launcher(launcher)
    , m_send(std::move(send))
    , m_retryDelayMs(retryDelayMs)
    , m_monitorEndWaitMs(monitorEndWaitMs)
{
}

void DownloadWorker::run(AppDownloadTask& task, DownloadScheduler& scheduler) const
{
    try {
        if (task.waitForRelease()) {
            // The fields as they are now hold for the whole run, also if a new request changes
            // them: the files claimed are the files written, and the version recorded is the
            // one downloaded.
            const AppEntry entry = task.entry();
            const QStringList paths { m_folders.archivePath(task.kind(), entry.Name),
                                      m_folders.appFolder(task.kind(), entry.Id) };
            if (m_claims.claim(paths, [&task] { return task.stopRequested(); })) {
                try {
                    install(task, entry);
                } catch (...) {
                    m_claims.release(paths);
                    throw;
                }
                m_claims.release(paths);
            }
        }
    } catch (...) {
        platform::Trace::event(QStringLiteral("applib-worker-exception"), task.id());
    }
    task.stopMonitor(m_monitorEndWaitMs);
    scheduler.leave(&task);
    task.finish();
}

void DownloadWorker::install(AppDownloadTask& task, const AppEntry& entry) const
{
    const int kind = task.kind();
    if (task.removeFolderFirst())
        AppFolders::RemoveAppFolder(m_folders.appFolder(kind, entry.Id));
    task.setState(TaskState::Downloading);
    QDir().mkpath(m_folders.kindFolder(kind));
    const QString archive = m_folders.archivePath(kind, entry.Name);

    // An earlier attempt's partial archive stays: the engine resumes it when its trailer
    // carries this version, and starts afresh otherwise.
    DownloadResult result = DownloadResult::Stopped;
    for (;;) {
        if (!task.waitWhilePaused())
            return;
        result = DownloadFile(task.download, entry.DownloadUrl, archive, entry.VersionString);
        if (result != DownloadResult::Failed)
            break;
        if (!task.sleepFor(m_retryDelayMs))
            return;
    }
    if (result != DownloadResult::Completed) {
        platform::Trace::event(QStringLiteral("applib-download-stopped"),
                               task.id() + QLatin1Char(' ') + QString::number(task.download.lastError.load()));
        return;
    }

    task.setState(TaskState::Unpacking);
    if (!task.waitWhilePaused())
        return;
    const ArchiveExtractor::Result unpacked = ArchiveExtractor::extract(archive, m_folders.appFolder(kind, entry.Id),
                                                                        [&task] { return task.stopRequested(); });
    // Whole or failed, the archive has served: a retry downloads it afresh.
    QFile::remove(archive);
    task.stopMonitor(m_monitorEndWaitMs);
    if (task.stopRequested())
        return;
    if (!unpacked.ok()) {
        platform::Trace::event(QStringLiteral("applib-unpack-failed"),
                               task.id() + QLatin1Char(' ') + unpacked.entry + QLatin1Char(' ') + unpacked.detail);
        m_send(task, AppPageCalls::errorMsg(unpacked.message()));
        return;
    }

    const bool installer = kind == AppKind::kApplib && entry.Id == QLatin1String("26");
    if (installer)
        m_launcher.RunAppExecutable(entry.Id, entry.ExeFileName, QString());
    else if (!VersionRecords::RecordVersion(m_folders.dataDir(), kind, entry.Id, entry.VersionString))
        platform::Trace::event(QStringLiteral("applib-record-failed"), task.id());
    m_send(task, AppPageCalls::uploadSuccess(entry.Id));
}

} // namespace applib

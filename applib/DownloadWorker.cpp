#include "applib/DownloadWorker.h"

#include "applib/AppDownloadTask.h"
#include "applib/AppFolderSwitch.h"
#include "applib/AppKind.h"
#include "applib/AppLauncher.h"
#include "applib/AppPageCalls.h"
#include "applib/ArchiveExtractor.h"
#include "applib/DownloadFile.h"
#include "applib/DownloadScheduler.h"
#include "applib/PathClaims.h"
#include "applib/TreeRemoval.h"
#include "platform/Trace.h"

#include <QDir>
#include <QFile>

namespace applib {

DownloadWorker::DownloadWorker(AppFolders folders, PathClaims& claims, AppLauncher& launcher, Send send,
                               int retryDelayMs, int monitorEndWaitMs, ArchiveExtractor::Limits limits)
    : m_folders(std::move(folders))
    , m_claims(claims)
    , m_launcher(launcher)
    , m_send(std::move(send))
    , m_retryDelayMs(retryDelayMs)
    , m_monitorEndWaitMs(monitorEndWaitMs)
    , m_limits(limits)
{
}

void DownloadWorker::run(AppDownloadTask& task, DownloadScheduler& scheduler) const
{
    QString lastWord;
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
                    lastWord = install(task, entry);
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
    // The page hears the outcome once the task is idle: a page that asks again on
    // uploadSuccess finds the task free and gets a new run.
    if (!lastWord.isEmpty())
        m_send(task, lastWord);
}

QString DownloadWorker::install(AppDownloadTask& task, const AppEntry& entry) const
{
    const AppKind kind = task.kind();
    task.setState(TaskState::Downloading);
    QDir().mkpath(m_folders.kindFolder(kind));
    const QString archive = m_folders.archivePath(kind, entry.Name);

    // An earlier attempt's partial archive stays: the engine resumes it when its trailer
    // carries this version, and starts afresh otherwise.
    DownloadResult result = DownloadResult::Stopped;
    for (;;) {
        if (!task.waitWhilePaused())
            return {};
        result = DownloadFile(task.download, entry.DownloadUrl, archive, entry.VersionString);
        if (result != DownloadResult::Failed)
            break;
        if (!task.sleepFor(m_retryDelayMs))
            return {};
    }
    if (result != DownloadResult::Completed) {
        platform::Trace::event(QStringLiteral("applib-download-stopped"),
                               task.id() + QLatin1Char(' ') + QString::number(task.download.lastError.load()));
        // What came is kept with its trailer: once space is freed, the next install resumes.
        if (task.download.lastError.load() == kOutOfSpaceError)
            return AppPageCalls::errorMsg(QStringLiteral("磁盘空间不足，下载已停止，请清理磁盘后重新安装"));
        return {};
    }

    task.setState(TaskState::Unpacking);
    if (!task.waitWhilePaused())
        return {};
    const QString appFolder = m_folders.appFolder(kind, entry.Id);
    QString staging;
    ArchiveExtractor::Result unpacked = ArchiveExtractor::unpack(
        archive, appFolder, ArchiveExtractor::Options { [&task] { return task.stopRequested(); }, m_limits }, &staging);
    // Whole or failed, the archive has served: a retry downloads it afresh.
    QFile::remove(archive);
    task.stopMonitor(m_monitorEndWaitMs);
    const bool installer = kind == AppKind::Applib && entry.Id == QLatin1String("26");
    if (unpacked.ok() && task.stopRequested())
        unpacked.failure = ArchiveExtractor::Failure::Cancelled;
    if (unpacked.ok()) {
        // The new version replaces the old one only now that it is whole, with its record (the
        // runtime installer keeps none): a reinstall replaces the folder, an update keeps the
        // app's own files. Until here the installed version stays and runs.
        std::optional<AppFolderSwitch::Record> record;
        if (!installer)
            record = AppFolderSwitch::Record { kind, entry.Id, entry.VersionString };
        QString detail;
        const AppFolderSwitch::Outcome outcome
            = AppFolderSwitch::commit(staging, appFolder, !task.replaceFolder(), record, &detail);
        if (outcome != AppFolderSwitch::Outcome::Switched) {
            TreeRemoval::removeTree(staging);
            unpacked.failure = outcome == AppFolderSwitch::Outcome::CannotRecord
                ? ArchiveExtractor::Failure::CannotRecord
                : ArchiveExtractor::Failure::CannotWrite;
            unpacked.detail = detail;
        }
    }
    if (unpacked.failure == ArchiveExtractor::Failure::Cancelled)
        return {};
    if (!unpacked.ok()) {
        platform::Trace::event(QStringLiteral("applib-unpack-failed"),
                               task.id() + QLatin1Char(' ') + unpacked.entry + QLatin1Char(' ') + unpacked.detail);
        return AppPageCalls::errorMsg(unpacked.message());
    }
    if (installer)
        m_launcher.RunAppExecutable(entry.Id, entry.ExeFileName, QString());
    return AppPageCalls::uploadSuccess(entry.Id);
}

} // namespace applib

#pragma once

#include "applib/AppDownloadTask.h"
#include "applib/AppEntry.h"
#include "applib/AppFolders.h"
#include "applib/AppKind.h"
#include "applib/AppLauncher.h"
#include "applib/AppServices.h"
#include "applib/ArchiveExtractor.h"
#include "applib/DownloadScheduler.h"
#include "applib/DownloadWorker.h"
#include "applib/PathClaims.h"
#include "applib/ProgressMonitor.h"

#include <QString>

#include <memory>
#include <mutex>
#include <vector>

namespace applib {

class AppLibraryHost;

// Timing of the app library. The defaults are the product's; tests shorten them.
struct AppLibraryOptions
{
    int maxDownloads = 2; // per kind, at once
    int progressIntervalMs = 1000; // between two progress reports
    int retryDelayMs = 1000; // between two attempts of a failed download
    int cancelWaitMs = 1500; // how long a cancel waits for the monitor to end
    int monitorEndWaitMs = 1000; // how long the worker waits for it at its end
    ArchiveExtractor::Limits unpackLimits; // how much an unpack may write
};

// The app library: the catalogue page's requests become download tasks that download, unpack,
// record and report; the launcher starts installed apps. Kind 1 talks to the catalogue page;
// kind 2 runs the same way (same scheduler rule) but keeps its page calls to itself, because
// no page takes them.
//
// The operations run on the thread that serves page commands. Each task has two threads while
// it runs (worker and monitor); the destructor stops every task without telling the page and
// joins every thread, so nothing outlives the library.
class AppLibrary
{
public:
    AppLibrary(AppLibraryHost& host, AppServices services, AppLibraryOptions options = {});
    ~AppLibrary();
    AppLibrary(const AppLibrary&) = delete;
    AppLibrary& operator=(const AppLibrary&) = delete;

    // What a cancel reports for a request mode (cancelLoad's load type).
    static int loadTypeFor(RequestMode mode);

    // Installs, updates (running copies are ended first) or reinstalls (running copies are
    // ended first, and the new version replaces the whole app folder once it is whole) one app. Id "26" (the runtime
    // installer) already installed asks whether to run it again and reports uploadSuccess either way. A running task of
    // that Id gets the new fields and nothing more; an idle one is reused and queued again. A request whose Id, Name or
    // ExeFileName is empty or would name something outside the library's folders is refused:
    // the page gets errorMsg with badNamesText().
    void RequestApp(const AppEntry& entry, RequestMode mode, AppKind kind);
    // {"softArray":[{"Id","Name","ExeFileName","DownloadUrl","VersionString"}…]}: RequestApp for
    // each element in order. A text that does not parse, or an empty list, does nothing; a list
    // of the wrong shape, or an element of the wrong shape, shows the notice
    // "解析数据失败，请检查网络连接是否正常." (the elements before that one are requested).
    void InstallFromList(const QString& listText, RequestMode mode, AppKind kind);
    // Pauses, resumes or cancels the task of that Id (a cancelled Applib task leaves the list;
    // cancelLoad tells the page).
    void ControlDownload(const QString& id, DownloadControl control, AppKind kind);
    // Cancels every task of the kind (kind 1 with its cancelLoad calls) and forgets them.
    void CancelAllDownloads(AppKind kind);
    // Releases no kind-1 download any more for the rest of the run and cancels every kind-1
    // task, with its cancelLoad call.
    void StopAllAppDownloads();

    AppLauncher& launcher() { return m_launcher; }
    QString InstalledVersionsText() const;
    void OpenAppFolder(const QString& id, AppKind kind, const QString& exeFileName);

    // Where the task of that Id stands (Idle when there is none).
    TaskState taskState(const QString& id, AppKind kind) const;
    // The task of that Id is paused and its download has stopped reading.
    bool isHeld(const QString& id, AppKind kind) const;
    // Tasks of the kind that wait for a download slot.
    int queuedTasks(AppKind kind) const;
    static QString installerQuestionText();
    static QString listParseFailureText();
    static QString badNamesText();

private:
    using TaskList = std::vector<std::shared_ptr<AppDownloadTask>>;

    TaskList& tasksOf(AppKind kind);
    const TaskList& tasksOf(AppKind kind) const;
    DownloadScheduler& schedulerOf(AppKind kind);
    std::shared_ptr<AppDownloadTask> find(const QString& id, AppKind kind) const;
    void startTask(const std::shared_ptr<AppDownloadTask>& task, RequestMode mode);
    void cancelTask(AppDownloadTask& task);
    // Takes the task out of its kind's list (if it is there) and keeps it until its threads are
    // joined. Called with the task lock held.
    void retire(const std::shared_ptr<AppDownloadTask>& task);
    void reapRetired();
    void send(const AppDownloadTask& task, const QString& script);

    AppLibraryHost& m_host;
    AppServices m_services;
    AppLibraryOptions m_options;
    AppFolders m_folders;
    AppLauncher m_launcher;
    PathClaims m_claims;
    DownloadWorker m_worker;
    ProgressMonitor m_monitor;
    DownloadScheduler m_applibScheduler;
    DownloadScheduler m_weApplibScheduler;

    mutable std::mutex m_tasksMutex;
    TaskList m_applibTasks;
    TaskList m_weApplibTasks;
    TaskList m_retired;
};

} // namespace applib

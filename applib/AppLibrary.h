#pragma once

#include "applib/AppDownloadTask.h"
#include "applib/AppEntry.h"
#include "applib/AppFolders.h"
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

    // Request modes and what a cancel reports for them (cancelLoad's load type).
    enum Mode { Install = 0, Update = 2, UpdateSecondForm = 3, Reinstall = 4 };
    static int loadTypeFor(int mode);

    // Install (0), update (2, 3: running copies are ended first) or reinstall (4: running
    // copies are ended first, and the new version replaces the whole app folder once it is
    // whole) one app. Id "26" (the runtime installer) already installed asks whether to run it
    // again and reports uploadSuccess either way. A running task of that Id gets the new fields
    // and nothing more; an idle one is reused and queued again. A request whose Id, Name or
    // ExeFileName is empty or would name something outside the library's folders is refused:
    // the page gets errorMsg with badNamesText().
    void RequestApp(const AppEntry& entry, int mode, int kind);
    // {"softArray":[{"Id","Name","ExeFileName","DownloadUrl","VersionString"}…]}: RequestApp for
    // each element in order. A text that does not parse, or an empty list, does nothing; a list
    // of the wrong shape, or an element of the wrong shape, shows the notice
    // "解析数据失败，请检查网络连接是否正常." (the elements before that one are requested).
    void InstallFromList(const QString& listText, int mode, int kind);
    // Code 3 pauses, 4 resumes, 5 cancels the task of that Id (a cancelled kind-1 task leaves
    // the list; cancelLoad tells the page); other codes do nothing.
    void ControlDownload(const QString& id, int code, int kind);
    // Cancels every task of the kind (kind 1 with its cancelLoad calls) and forgets them.
    void CancelAllDownloads(int kind);
    // Releases no kind-1 download any more for the rest of the run and cancels every kind-1
    // task, with its cancelLoad call.
    void StopAllAppDownloads();

    AppLauncher& launcher() { return m_launcher; }
    QString InstalledVersionsText() const;
    void OpenAppFolder(const QString& id, int kind, const QString& exeFileName);

    // Where the task of that Id stands (Idle when there is none).
    TaskState taskState(const QString& id, int kind) const;
    static QString installerQuestionText();
    static QString listParseFailureText();
    static QString badNamesText();

private:
    using TaskList = std::vector<std::shared_ptr<AppDownloadTask>>;

    TaskList& tasksOf(int kind);
    const TaskList& tasksOf(int kind) const;
    DownloadScheduler& schedulerOf(int kind);
    std::shared_ptr<AppDownloadTask> find(const QString& id, int kind) const;
    void startTask(const std::shared_ptr<AppDownloadTask>& task, int mode);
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

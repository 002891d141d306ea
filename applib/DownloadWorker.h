#pragma once

#include "applib/AppFolders.h"
#include "applib/ArchiveExtractor.h"

#include <QString>

#include <functional>

namespace applib {

class AppDownloadTask;
class AppLauncher;
struct AppEntry;
class DownloadScheduler;
class PathClaims;

// The download worker of a task, from its release to its end:
//  1. waits for the scheduler's release (a stop ends it there);
//  2. downloads <kind folder>/<Name>.rar with the version as resume key, again every retry
//     interval while the engine says Failed, without limit; Stopped ends the task silently;
//  3. unpacks it into a staging folder beside the app folder (see ArchiveExtractor) and
//     deletes it;
//  4. switches the staging folder in with the version record (kind 1 except Id "26", and kind
//     2; see AppFolderSwitch), and for kind 1 Id "26" starts the runtime installer;
//  5. gives its slot to the next queued task, becomes idle, and only then tells the page:
//     uploadSuccess, or errorMsg when the unpack or the switch failed (nothing is installed
//     then and the old version stays).
// A cancel at any point ends it without installing anything.
class DownloadWorker
{
public:
    // Hands a page call of the task to the page (or keeps it, for kind 2).
    using Send = std::function<void(const AppDownloadTask& task, const QString& script)>;

    DownloadWorker(AppFolders folders, PathClaims& claims, AppLauncher& launcher, Send send, int retryDelayMs,
                   int monitorEndWaitMs, ArchiveExtractor::Limits limits = {});

    void run(AppDownloadTask& task, DownloadScheduler& scheduler) const;

private:
    // Steps 2 to 4 once the task holds its slot and its files; answers the page call that ends
    // the run (none after a stop or a cancel).
    QString install(AppDownloadTask& task, const AppEntry& entry) const;

    AppFolders m_folders;
    PathClaims& m_claims;
    AppLauncher& m_launcher;
    Send m_send;
    int m_retryDelayMs;
    int m_monitorEndWaitMs;
    ArchiveExtractor::Limits m_limits;
};

} // namespace applib

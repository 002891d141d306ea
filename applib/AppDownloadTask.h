#pragma once

#include "applib/AppKind.h"

#include "applib/AppEntry.h"
#include "applib/AsyncDownload.h"

#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace applib {

// Where a task stands.
enum class TaskState {
    Idle, // not started, or ended (installed, cancelled, failed)
    Queued, // waiting for the scheduler to release it
    Downloading,
    Unpacking, // unpacking, recording and telling the page
};

// One app's download and install, per Id and kind. Created on the first request and reused by
// later ones while it is idle. Two threads work on it while it runs: the download worker and
// the progress monitor. The page-command thread requests, pauses, resumes and cancels; the
// scheduler releases. Every flag is behind one mutex with one condition variable, so each wait
// wakes as soon as what it waits for happens (release, resume, stop, the end of the monitor).
// Shared ownership: the library's lists and the task's own threads hold it.
class AppDownloadTask
{
public:
    AppDownloadTask(const AppEntry& entry, AppKind kind);
    ~AppDownloadTask();
    AppDownloadTask(const AppDownloadTask&) = delete;
    AppDownloadTask& operator=(const AppDownloadTask&) = delete;

    const QString& id() const { return m_id; }
    AppKind kind() const { return m_kind; }
    // The current run's request: 0 install, 2 update, 1 update (second form) and reinstall;
    // what cancelLoad reports. Set by begin() and read on the page-command thread only.
    int loadType() const { return m_loadType; }

    // The request's fields; a new request replaces them (the Id stays). A running worker keeps
    // the copy it took when its download began.
    AppEntry entry() const;
    void setEntry(const AppEntry& entry);

    // The download's counters, pause and cancel flag.
    AsyncDownload download;
    // received / 1024 at the monitor's previous report (0 at the start of each run).
    qint64 lastKiB = 0;

    // --- page-command thread
    // Marks an idle task as running again for a request of `loadType` (flags cleared, counters
    // zeroed): true when it was idle. The threads of its previous run must have been joined.
    // With `replaceFolder` (a reinstall) the new version replaces the whole app folder; else
    // the app's own files in it are kept.
    bool begin(int loadType, bool replaceFolder = false);
    // Stops the task wherever it is: the worker stops waiting, downloading or unpacking, the
    // monitor ends, a pause is lifted.
    void requestStop();
    // Pause holds the worker between two reads and the monitor between two reports; neither
    // thread is suspended. Only a running task pauses.
    void pause();
    void resume();

    bool isBusy() const;
    bool stopRequested() const;
    TaskState state() const;
    bool replaceFolder() const;

    // --- scheduler
    void release();
    // Released and not yet taken up by the worker.
    bool isReleased() const;

    // --- worker
    // Waits until released (true) or stopped (false).
    bool waitForRelease();
    // Waits while paused; false when stopped.
    bool waitWhilePaused();
    // Waits `ms` milliseconds; false when stopped meanwhile.
    bool sleepFor(int ms);
    void setState(TaskState state);
    // Tells the monitor to end and waits up to `ms` for it.
    void stopMonitor(int ms);
    // The worker's last act: the task is idle from here on.
    void finish();

    // --- monitor
    // True while the monitor is to go on (the worker has not ended it, no stop).
    bool monitoring() const;
    // Waits `ms` or until the monitor is to end; while paused, until resumed.
    void monitorWait(int ms);
    // Waits while the task is queued; false when the monitor is to end meanwhile.
    bool monitorWaitWhileQueued();
    void monitorEnded();
    // Waits up to `ms` for the monitor to end; true when it has.
    bool waitForMonitorEnd(int ms);

    // --- threads
    void startThreads(std::function<void()> worker, std::function<void()> monitor);
    // Joins the threads of the last run (they have ended or are about to). Never called from
    // one of them.
    void joinThreads();

private:
    const QString m_id;
    const AppKind m_kind;
    int m_loadType = 0;
    bool m_replaceFolder = false;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    AppEntry m_entry;
    bool m_busy = false;
    bool m_stop = false;
    bool m_paused = false;
    bool m_released = false;
    bool m_monitoring = false;
    bool m_monitorRunning = false;
    TaskState m_state = TaskState::Idle;

    std::thread m_worker;
    std::thread m_monitor;
};

} // namespace applib

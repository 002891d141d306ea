/*
 * Coordinates one app download between the page-command thread, the scheduler, a download worker
 * and a progress monitor. Every flag and the entry sit under m_mutex. Each change is made under
 * the lock, and m_changed.notify_all then wakes all waiters, which re-check their own predicates,
 * so one condition variable serves the release, pause, stop, state and monitor-end waits. A run
 * goes begin, startThreads, release, the worker's setState and stopMonitor, then finish.
 * requestStop ends each wait whose predicate checks m_stop.
 */
#include "applib/AppDownloadTask.h"

#include <chrono>

namespace applib {

AppDownloadTask::AppDownloadTask(const AppEntry& entry, AppKind kind)
    : m_id(entry.Id)
    , m_kind(kind)
    , m_entry(entry)
{
}

AppDownloadTask::~AppDownloadTask()
{
    // The owner joins before letting go; a thread still here would outlive its task.
    requestStop();
    joinThreads();
}

AppEntry AppDownloadTask::entry() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_entry;
}

void AppDownloadTask::setEntry(const AppEntry& entry)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // The Id is kept across the replacement, so the task stays under the key it was created with
    // even if the new entry carries another Id.
    const QString id = m_entry.Id;
    m_entry = entry;
    m_entry.Id = id;
}

bool AppDownloadTask::begin(int loadType, bool replaceFolder)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // A running task refuses a second request; nothing is reset and the caller gets false.
    if (m_busy)
        return false;
    m_loadType = loadType;
    m_replaceFolder = replaceFolder;
    lastKiB = 0;
    m_busy = true;
    m_stop = false;
    m_paused = false;
    m_released = false;
    // Both monitor flags are set before the threads start, so a stopMonitor or waitForMonitorEnd
    // that runs early still finds a monitor to wait for.
    m_monitoring = true;
    m_monitorRunning = true;
    m_state = TaskState::Queued;
    // The download is resumed and its cancel flag cleared, so a pause or stop from the previous
    // run does not carry over.
    download.resume();
    download.cancelRequested = false;
    download.received = 0;
    download.total = 0;
    download.finished = false;
    return true;
}

void AppDownloadTask::requestStop()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
        m_paused = false;
    }
    // The download's own cancel and resume are set after m_stop, outside the lock, so a pause
    // inside the download is lifted as well.
    download.cancelRequested = true;
    download.resume();
    m_changed.notify_all();
}

void AppDownloadTask::pause()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // Ignored when idle, already paused or stopping, so a pause cannot outlast a stop.
        if (!m_busy || m_paused || m_stop)
            return;
        m_paused = true;
    }
    download.pause();
    m_changed.notify_all();
}

void AppDownloadTask::resume()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_paused)
            return;
        m_paused = false;
    }
    download.resume();
    m_changed.notify_all();
}

bool AppDownloadTask::isBusy() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_busy;
}

bool AppDownloadTask::stopRequested() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_stop;
}

bool AppDownloadTask::replaceFolder() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_replaceFolder;
}

TaskState AppDownloadTask::state() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_state;
}

void AppDownloadTask::release()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
    }
    m_changed.notify_all();
}

bool AppDownloadTask::isReleased() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_released;
}

bool AppDownloadTask::waitForRelease()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // A stop wins even when a release came with it; taking a release clears m_released, so the
    // next wait needs a new release.
    m_changed.wait(lock, [this] { return m_released || m_stop; });
    if (m_stop)
        return false;
    m_released = false;
    return true;
}

bool AppDownloadTask::waitWhilePaused()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_paused || m_stop; });
    return !m_stop;
}

bool AppDownloadTask::sleepFor(int ms)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // wait_for returns the predicate's value, where true means the stop came first, so the result
    // is negated; a spurious wake does not shorten the sleep.
    return !m_changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stop; });
}

void AppDownloadTask::setState(TaskState state)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_state = state;
    }
    m_changed.notify_all();
}

void AppDownloadTask::stopMonitor(int ms)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_monitoring = false;
    }
    m_changed.notify_all();
    waitForMonitorEnd(ms);
}

void AppDownloadTask::finish()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // m_stop and m_paused are left as they are here; begin clears them for the next run.
        m_busy = false;
        m_monitoring = false;
        m_released = false;
        m_state = TaskState::Idle;
    }
    m_changed.notify_all();
}

bool AppDownloadTask::monitoring() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // A stop ends monitoring at once, without the worker's stopMonitor.
    return m_monitoring && !m_stop;
}

void AppDownloadTask::monitorWait(int ms)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto ended = [this] { return !m_monitoring || m_stop; };
    // Waits up to ms for the end; after a timeout, if the task is paused, it holds on until it is
    // resumed or ended.
    if (m_changed.wait_for(lock, std::chrono::milliseconds(ms), ended))
        return;
    m_changed.wait(lock, [&] { return !m_paused || ended(); });
}

bool AppDownloadTask::monitorWaitWhileQueued()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_state != TaskState::Queued || !m_monitoring || m_stop; });
    // False when it woke because monitoring ended, even if the state also changed.
    return m_monitoring && !m_stop;
}

void AppDownloadTask::monitorEnded()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_monitorRunning = false;
    }
    m_changed.notify_all();
}

bool AppDownloadTask::waitForMonitorEnd(int ms)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Only m_monitorRunning ends this wait; a stop does not shorten it, so without monitorEnded it
    // lasts the full ms.
    return m_changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !m_monitorRunning; });
}

void AppDownloadTask::startThreads(std::function<void()> worker, std::function<void()> monitor)
{
    // Assigning to a std::thread that is still joinable terminates the program, so the previous
    // run's threads must already be joined.
    m_worker = std::thread(std::move(worker));
    m_monitor = std::thread(std::move(monitor));
}

void AppDownloadTask::joinThreads()
{
    // Threads never started or already joined are skipped, so a second call, such as the
    // destructor's after the owner's join, does nothing.
    for (std::thread* thread : { &m_worker, &m_monitor }) {
        if (!thread->joinable())
            continue;
        // A thread cannot join itself; it is at its end when it gets here.
        if (thread->get_id() == std::this_thread::get_id())
            thread->detach();
        else
            thread->join();
    }
}

} // namespace applib

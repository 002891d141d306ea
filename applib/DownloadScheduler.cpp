/*
 * Lets at most m_limit AppDownloadTask objects run at once, releasing queued tasks in FIFO order.
 * enqueue and leave try to release more; withdraw and clearQueue only drop waiting tasks, and
 * stop() halts further releases without touching active ones. One mutex guards the queue, the
 * active list and the stopped flag.
 */
#include "applib/DownloadScheduler.h"

#include "applib/AppDownloadTask.h"

#include <algorithm>

namespace applib {

DownloadScheduler::DownloadScheduler(int limit)
    : m_limit(limit)
{
}

void DownloadScheduler::enqueue(const std::shared_ptr<AppDownloadTask>& task)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.push_back(task);
    releaseWhatFits();
}

void DownloadScheduler::withdraw(const AppDownloadTask* task)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    removeQueued(task);
}

void DownloadScheduler::removeQueued(const AppDownloadTask* task)
{
    m_queue.erase(
        std::remove_if(m_queue.begin(), m_queue.end(),
                       [task](const std::shared_ptr<AppDownloadTask>& queued) { return queued.get() == task; }),
        m_queue.end());
}

void DownloadScheduler::leave(const AppDownloadTask* task)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    removeQueued(task);
    const auto active = std::find(m_active.begin(), m_active.end(), task);
    // A task that was never released frees no slot, so nothing new starts.
    if (active != m_active.end()) {
        m_active.erase(active);
        releaseWhatFits();
    }
}

void DownloadScheduler::clearQueue()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.clear();
}

void DownloadScheduler::stop()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_stopped = true;
}

int DownloadScheduler::activeCount() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_active.size());
}

int DownloadScheduler::queuedCount() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_queue.size());
}

// Runs with m_mutex held. Example: with limit 2 and two tasks active, a third enqueued task waits;
// leave() on an active one frees a slot and this loop releases the third.
void DownloadScheduler::releaseWhatFits()
{
    while (!m_stopped && !m_queue.empty() && static_cast<int>(m_active.size()) < m_limit) {
        const std::shared_ptr<AppDownloadTask> next = m_queue.front();
        m_queue.pop_front();
        // A task stopped while it waited gives its turn to the next one.
        if (next->stopRequested())
            continue;
        // Only the address is kept, and leave() finds the slot by it.
        m_active.push_back(next.get());
        next->release();
    }
}

} // namespace applib

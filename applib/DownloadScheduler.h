#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace applib {

class AppDownloadTask;

// Releases the queued downloads of one kind in request order, at most `limit` at once. It has
// no thread of its own: a task queued while a slot is free is released at once, and a task
// that leaves its slot releases the next one before leave() returns.
class DownloadScheduler
{
public:
    explicit DownloadScheduler(int limit);

    void enqueue(const std::shared_ptr<AppDownloadTask>& task);
    // The task is done with the scheduler: taken out of the queue if it waits there, or out of
    // its slot (which goes to the next queued task). Harmless when it is in neither.
    void leave(const AppDownloadTask* task);
    // Takes the task out of the queue if it waits there (a cancel): it is never released. A
    // task in a slot keeps it until it leaves, so no third download starts while it ends.
    void withdraw(const AppDownloadTask* task);
    // Forgets every queued task (their workers end when they see their stop).
    void clearQueue();
    // Releases nothing more, for good.
    void stop();

    int activeCount() const;
    int queuedCount() const;

private:
    void releaseWhatFits();
    void removeQueued(const AppDownloadTask* task);

    const int m_limit;
    mutable std::mutex m_mutex;
    std::deque<std::shared_ptr<AppDownloadTask>> m_queue;
    std::vector<const AppDownloadTask*> m_active;
    bool m_stopped = false;
};

} // namespace applib

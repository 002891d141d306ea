#pragma once

#include <functional>

#include <QString>

namespace applib {

class AppDownloadTask;

// Reports a running task's progress to the page: once "0% 0 k/s" / "等待下载中..." while its
// download does not know its size, then once every interval the percentage ("%.1f") and
// "%.1f%%  %d k/s" (the speed is the change of received KiB since the last report). Holds
// still while the task is paused; ends when the worker ends it or the task is stopped.
class ProgressMonitor
{
public:
    using Send = std::function<void(const AppDownloadTask& task, const QString& script)>;

    ProgressMonitor(int intervalMs, Send send);

    // The monitor thread's whole life for one run of the task.
    void run(AppDownloadTask& task) const;

private:
    int m_intervalMs;
    Send m_send;
};

} // namespace applib

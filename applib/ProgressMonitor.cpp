#include "applib/ProgressMonitor.h"

#include "applib/AppDownloadTask.h"
#include "applib/AppPageCalls.h"

#include <cstdlib>

namespace applib {

namespace {

// How often the monitor looks whether the size has become known once the download has begun.
constexpr int kSizeLookMs = 10;

} // namespace

ProgressMonitor::ProgressMonitor(int intervalMs, Send send)
    : m_intervalMs(intervalMs)
    , m_send(std::move(send))
{
}

void ProgressMonitor::run(AppDownloadTask& task) const
{
    try {
        if (task.monitoring() && task.download.total.load() == 0)
            m_send(task,
                   AppPageCalls::uploadsoft(task.id(), AppPageCalls::waitingPercentText(),
                                            AppPageCalls::waitingProgressText()));
        // A queued task has nothing to report until the scheduler releases it.
        task.monitorWaitWhileQueued();
        while (task.monitoring()) {
            const qint64 total = task.download.total.load();
            if (total <= 0) {
                task.monitorWait(kSizeLookMs);
                continue;
            }
            const qint64 received = task.download.received.load();
            const double percent = static_cast<double>(received) * 100.0 / static_cast<double>(total);
            const qint64 kib = received / 1024;
            const qint64 speed = std::llabs(kib - task.lastKiB);
            task.lastKiB = kib;
            m_send(task,
                   AppPageCalls::uploadsoft(task.id(), AppPageCalls::percentText(percent),
                                            AppPageCalls::progressText(percent, speed)));
            task.monitorWait(m_intervalMs);
        }
    } catch (...) {
        // A report that cannot be made is not worth the task.
    }
    task.monitorEnded();
}

} // namespace applib

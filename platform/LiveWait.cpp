/*
 * Runs work on a new thread while the caller keeps serving events in a nested loop. The loop
 * checks every 5 ms whether the thread finished, then the thread is joined; exceptions from work
 * go to LastChance.
 */
#include "platform/LiveWait.h"

#include "platform/LastChance.h"

#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <thread>

namespace platform {

void LiveWait::run(const std::function<void()>& work)
{
    std::atomic<bool> done { false };
    std::thread worker([&] {
        LastChance::guard(work);
        done = true;
    });
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done)
            loop.quit();
    });
    // The flag is polled rather than signalled, so the loop ends at most about one poll after work
    // completes.
    poll.start(5);
    if (!done)
        loop.exec(QEventLoop::AllEvents);
    worker.join();
}

} // namespace platform

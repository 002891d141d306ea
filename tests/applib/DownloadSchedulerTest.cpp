// The scheduler: request order, at most the limit at once, a leaving task hands its slot to
// the next one at once, a stopped task in the queue gives its turn away, stop releases nothing.
#include "applib/DownloadScheduler.h"
#include "applib/AppDownloadTask.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using applib::AppDownloadTask;
using applib::AppEntry;
using applib::DownloadScheduler;

// Ids run "0", "1", … so that each task can be told apart by its position in the returned list.
std::vector<std::shared_ptr<AppDownloadTask>> tasks(int count)
{
    std::vector<std::shared_ptr<AppDownloadTask>> made;
    for (int i = 0; i < count; ++i) {
        AppEntry entry;
        entry.Id = QString::number(i);
        made.push_back(std::make_shared<AppDownloadTask>(entry, applib::AppKind::Applib));
    }
    return made;
}

// A snapshot of isReleased in list order, so that one EXPECT_EQ compares the release state of
// every task.
std::vector<bool> released(const std::vector<std::shared_ptr<AppDownloadTask>>& list)
{
    std::vector<bool> flags;
    for (const auto& task : list)
        flags.push_back(task->isReleased());
    return flags;
}

TEST(DownloadScheduler, ReleasesInRequestOrderAtMostTwoAtOnce)
{
    DownloadScheduler scheduler(2);
    const auto list = tasks(4);
    for (const auto& task : list)
        scheduler.enqueue(task);
    EXPECT_EQ(released(list), (std::vector<bool> { true, true, false, false }));
    EXPECT_EQ(scheduler.activeCount(), 2);

    // Leaving an active task must release the first queued task within the same call, which keeps
    // the active count at the limit of 2.
    scheduler.leave(list[1].get());
    EXPECT_EQ(released(list), (std::vector<bool> { true, true, true, false })) << "the next did not start at once";
    EXPECT_EQ(scheduler.activeCount(), 2);
    scheduler.leave(list[1].get()); // twice: harmless
    EXPECT_EQ(scheduler.activeCount(), 2);
    // This leave releases list[3], the last queued task; the two leaves after it empty the active
    // set.
    scheduler.leave(list[0].get());
    scheduler.leave(list[2].get());
    scheduler.leave(list[3].get());
    EXPECT_EQ(scheduler.activeCount(), 0);
}

TEST(DownloadScheduler, AStoppedOrWithdrawnTaskGivesItsTurnAway)
{
    DownloadScheduler scheduler(1);
    const auto list = tasks(4);
    for (const auto& task : list)
        scheduler.enqueue(task);
    // With a limit of 1 and list[0] active, list[1] is stopped and list[2] is withdrawn while
    // queued, so when list[0] leaves, its turn passes over both of them to list[3].
    list[1]->requestStop();
    scheduler.leave(list[2].get()); // withdrawn while queued: its slot was never taken
    // Withdrawing a queued task frees no slot: list[0] still holds the only one.
    EXPECT_EQ(scheduler.activeCount(), 1);
    scheduler.leave(list[0].get());
    EXPECT_EQ(released(list), (std::vector<bool> { true, false, false, true }));
}

TEST(DownloadScheduler, AfterStopNothingMoreIsReleased)
{
    DownloadScheduler scheduler(2);
    const auto list = tasks(3);
    scheduler.enqueue(list[0]);
    // After stop, neither enqueue nor leave releases anything, so list[1] and list[2] stay queued
    // until clearQueue empties the queue.
    scheduler.stop();
    scheduler.enqueue(list[1]);
    scheduler.leave(list[0].get());
    scheduler.enqueue(list[2]);
    EXPECT_EQ(released(list), (std::vector<bool> { true, false, false }));
    scheduler.clearQueue();
    EXPECT_EQ(scheduler.queuedCount(), 0);
}

} // namespace

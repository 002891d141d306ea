// The receive loop's hand-over to the main window: the session thread never waits on the
// window, the window sees the commands in their order, and a displaced session ends there.
#include "shell/MainSessionEvents.h"
#include "platform/MessageIds.h"
#include "platform/MessageMap.h"
#include "session/SessionRecord.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

namespace {

using namespace platform::msg;

class SessionHandOver : public ::testing::Test
{
protected:
    SessionHandOver()
    {
        m_map.on(kSessionNotice, record(QStringLiteral("notice")));
        m_map.on(kSessionDisplaced, record(QStringLiteral("displaced")));
        m_map.on(kSessionBadMember, record(QStringLiteral("bad")));
        m_map.on(kPushMessages, record(QStringLiteral("push")));
    }

    platform::MessageMap::Handler record(const QString& name)
    {
        return [this, name](quintptr wParam, const QVariant& lParam) {
            m_seen.append(name
                          + (lParam.isValid() ? QLatin1Char(' ') + QString::fromUtf8(lParam.toByteArray())
                                              : QStringLiteral(" %1").arg(wParam)));
            return qintptr(0);
        };
    }

    // Runs `commands` on a thread of its own, as the receive loop does, while this (the
    // window's) thread handles nothing; true when that thread finished on its own.
    bool runOnSessionThread(const std::function<void()>& commands)
    {
        std::packaged_task<void()> task(commands);
        std::future<void> done = task.get_future();
        std::thread thread(std::move(task));
        const bool finished = done.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        // A thread that waits for the window is let go before it is joined.
        QElapsedTimer waited;
        waited.start();
        while (done.wait_for(std::chrono::seconds(0)) != std::future_status::ready && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        thread.join();
        return finished;
    }

    void handlePosted()
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 200)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    platform::MessageMap m_map;
    shell::MainSessionEvents m_events { m_map };
    QStringList m_seen;
};

TEST_F(SessionHandOver, TheSessionThreadNeverWaitsAndTheWindowSeesTheCommandsInOrder)
{
    session::SessionRecord record;
    record.operation = 1;
    ASSERT_TRUE(runOnSessionThread([&] {
        m_events.onNotice(record);
        m_events.onPushMessages("{\"CommandType\":4,\"MessageList\":[]}");
        m_events.onBadMember();
        m_events.onBadMember(); // one notice while the first waits or shows
        m_events.onPushMessages("second");
    })) << "the session thread waited for the window";
    EXPECT_TRUE(m_seen.isEmpty()) << "handled off the window's thread";
    handlePosted();
    EXPECT_EQ(m_seen,
              (QStringList { QStringLiteral("notice 1"), QStringLiteral("push {\"CommandType\":4,\"MessageList\":[]}"),
                             QStringLiteral("bad 0"), QStringLiteral("push second") }));

    // Once that notice is closed, the next bad command shows it again.
    m_seen.clear();
    m_events.badMemberNoticeClosed();
    m_events.onBadMember();
    handlePosted();
    EXPECT_EQ(m_seen, QStringList { QStringLiteral("bad 0") });
}

TEST_F(SessionHandOver, NothingIsHandedOverAfterTheDisplacedQuestion)
{
    session::SessionRecord record;
    record.operation = 3;
    ASSERT_TRUE(runOnSessionThread([&] {
        m_events.onNotice(record);
        m_events.onDisplaced(record);
        m_events.onNotice(record);
        m_events.onDisplaced(record);
        m_events.onPushMessages("late");
        m_events.onBadMember();
    }));
    handlePosted();
    EXPECT_EQ(m_seen, (QStringList { QStringLiteral("notice 3"), QStringLiteral("displaced 0") }));
}

} // namespace

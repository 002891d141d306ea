/*
 * Tests MessageMap's delivery of messages across threads and SingleInstance's per-user lock.
 * Handlers registered with on run on the thread the map was made on, here the test's main thread.
 * A send from a worker blocks until the handler has returned its value, a send on the owning
 * thread calls the handler directly, and post queues calls that run later in order. Queued
 * messages only run while the main thread processes events, so the tests pump the loop with
 * spinUntil while workers wait. The SingleInstance tests cover a second holder being refused and
 * asking the first to show, isolation by folder, a lock that cannot be made, and the choice of the
 * user's folder.
 */
#include "platform/MessageMap.h"
#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Runs the event loop until done() or timeoutMs.
template <typename Done> bool spinUntil(Done done, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    // Processes events in 10 ms slices. The final done() call reports a condition that became true
    // on the last pass.
    while (!done() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

TEST(MessageMap, SendFromWorkerBlocksUntilGuiThreadHandled)
{
    platform::MessageMap map;
    std::atomic<bool> handled { false };
    Qt::HANDLE handlerThread = nullptr;
    // The handler checks its arguments and sleeps 50 ms, so a sender that did not wait would still
    // see handled as false.
    map.on(0x2C, [&](quintptr w, const QVariant& l) {
        handlerThread = QThread::currentThreadId();
        EXPECT_EQ(w, 7u);
        EXPECT_EQ(l.toString(), QStringLiteral("payload"));
        QThread::msleep(50);
        handled = true;
        return qintptr(99);
    });
    // result starts at 0 and the handler answers 99, so the spin below ends only once send has
    // returned.
    std::atomic<qintptr> result { 0 };
    std::atomic<bool> sawHandledOnReturn { false };
    std::thread worker([&] {
        result = map.send(0x2C, 7, QStringLiteral("payload"));
        // Read right after send returns; true proves send waited for the handler to finish, not
        // just to start.
        sawHandledOnReturn = handled.load();
    });
    // The worker's send can only complete once this thread processes the queued message.
    ASSERT_TRUE(spinUntil([&] { return result.load() != 0; }));
    worker.join();
    EXPECT_EQ(result.load(), 99);
    EXPECT_TRUE(sawHandledOnReturn);
    // The handler ran on the map's thread, not on the worker that called send.
    EXPECT_EQ(handlerThread, QThread::currentThreadId());
}

// A sender must not wait for ever on a window that is closed before its message's turn.
TEST(MessageMap, SendToAMapDestroyedBeforeItsTurnReturnsZero)
{
    // Kept on the heap so the map can be destroyed mid-test through reset.
    auto map = std::make_unique<platform::MessageMap>();
    std::atomic<int> calls { 0 };
    map->on(3, [&](quintptr, const QVariant&) { return qintptr(++calls); });
    platform::MessageMap* target = map.get();
    std::atomic<bool> returned { false };
    std::atomic<qintptr> result { -1 };
    // The kernel thread id is needed to find the worker's entry under /proc.
    std::atomic<pid_t> workerTid { 0 };
    std::thread worker([&] {
        workerTid = static_cast<pid_t>(::syscall(SYS_gettid));
        result = target->send(3);
        returned = true;
    });
    // The sender sleeps once its message is queued (it waits for nothing else); the map goes
    // before the event loop reaches the message. No events are processed meanwhile.
    const auto senderAsleep = [&] {
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(workerTid.load()));
        // A tid of 0 means the worker has not started yet.
        if (workerTid.load() == 0 || !stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray text = stat.readAll();
        const int end = text.lastIndexOf(')');
        return end > 0 && text.mid(end + 2, 1) == "S";
    };
    QElapsedTimer waited;
    waited.start();
    // Only sleeps and never processes events, so the message stays queued for up to 10 s.
    while (!senderAsleep() && waited.elapsed() < 10000)
        QThread::msleep(1);
    EXPECT_TRUE(senderAsleep()) << "the sender never waited";
    EXPECT_FALSE(returned.load());
    // Destroying the map while the message is still queued must release the blocked sender.
    map.reset();
    ASSERT_TRUE(spinUntil([&] { return returned.load(); }));
    worker.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(calls.load(), 0);
}

TEST(MessageMap, SendOnOwnThreadIsDirectCall)
{
    platform::MessageMap map;
    int calls = 0;
    map.on(1, [&](quintptr, const QVariant&) { return qintptr(++calls); });
    // A direct call runs synchronously, so calls is already 1 without any event processing.
    EXPECT_EQ(map.send(1), 1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(map.send(12345), 0) << "an id without handler answers 0";
}

TEST(MessageMap, PostRunsLaterInOrderFromAnyThread)
{
    platform::MessageMap map;
    std::vector<int> seen;
    map.on(5, [&](quintptr w, const QVariant&) {
        seen.push_back(static_cast<int>(w));
        return qintptr(0);
    });
    map.post(5, 1);
    EXPECT_TRUE(seen.empty()) << "post must not run the handler before returning";
    // The thread is joined before spinning, so all three posts are queued and must run in the
    // order 1, 2, 3.
    std::thread([&] {
        map.post(5, 2);
        map.post(5, 3);
    }).join();
    ASSERT_TRUE(spinUntil([&] { return seen.size() == 3; }));
    EXPECT_EQ(seen, (std::vector<int> { 1, 2, 3 }));
}

TEST(SingleInstance, SecondHolderIsRefusedAndAsksFirstToShow)
{
    QTemporaryDir folder;
    const QString name = QStringLiteral("KavrenTestMutex");
    platform::SingleInstance first(name, folder.path());
    ASSERT_EQ(first.acquire(), platform::SingleInstance::Result::Acquired);
    int shows = 0;
    // Counts the show requests the first holder receives.
    QObject::connect(&first, &platform::SingleInstance::showRequested, [&] { ++shows; });

    platform::SingleInstance second(name, folder.path());
    EXPECT_EQ(second.acquire(), platform::SingleInstance::Result::HeldByOther);
    std::atomic<bool> answered { false };
    // requestShow blocks for up to 3000 ms while the first holder's reply needs this thread's
    // event loop, so it runs on another thread.
    std::thread asker([&] { answered = platform::SingleInstance(name, folder.path()).requestShow(3000); });
    ASSERT_TRUE(spinUntil([&] { return shows == 1; }));
    asker.join();
    EXPECT_TRUE(answered);
}

TEST(SingleInstance, UsersWithTheirOwnFoldersDoNotMeet)
{
    QTemporaryDir one, two;
    // The same name in two folders: both acquire, so the folder is part of the lock's identity.
    platform::SingleInstance first(QStringLiteral("KavrenTestMutex"), one.path());
    platform::SingleInstance other(QStringLiteral("KavrenTestMutex"), two.path());
    EXPECT_EQ(first.acquire(), platform::SingleInstance::Result::Acquired);
    EXPECT_EQ(other.acquire(), platform::SingleInstance::Result::Acquired);
}

TEST(SingleInstance, ALockThatCannotBeMadeLetsStartUpGoOn)
{
    QTemporaryDir tmp;
    // A file where the folder should be: nothing can be created in it.
    const QString notAFolder = tmp.filePath(QStringLiteral("file"));
    QFile file(notAFolder);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The parent is a regular file, so "/sub" cannot be created; acquire reports Unavailable and
    // requestShow fails.
    platform::SingleInstance instance(QStringLiteral("KavrenTestMutex"), notAFolder + QStringLiteral("/sub"));
    EXPECT_EQ(instance.acquire(), platform::SingleInstance::Result::Unavailable);
    EXPECT_FALSE(instance.requestShow(200));
}

TEST(SingleInstance, TheUsersRuntimeFolderWhenPrivateElseAFolderOfTheirOwn)
{
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    QTemporaryDir runtime;
    // Owner-only permissions make the runtime folder count as the user's own.
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    EXPECT_EQ(platform::SingleInstance::userFolder(), runtime.path());

    // A runtime folder others may write in is not the user's own: the fallback is.
    QFile::setPermissions(runtime.path(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::WriteGroup | QFile::ExeGroup
                              | QFile::ReadGroup);
    const QString fallback = platform::SingleInstance::userFolder();
    EXPECT_NE(fallback, runtime.path());
    // The fallback ends in /kavren-<uid> and has no group or other write permission.
    EXPECT_TRUE(fallback.endsWith(QStringLiteral("/kavren-%1").arg(::getuid()))) << fallback.toStdString();
    EXPECT_EQ(QFile::permissions(fallback) & (QFile::WriteGroup | QFile::WriteOther), QFile::Permissions());

    qunsetenv("XDG_RUNTIME_DIR");
    // With the variable unset, the same fallback is returned.
    EXPECT_EQ(platform::SingleInstance::userFolder(), fallback);
    qputenv("XDG_RUNTIME_DIR", saved);
}

} // namespace

// A flood of session commands with a member of the wrong type, sent to the real shell one by one
// while every notice is answered: how long the main window's thread goes without answering a
// page (a bridge call is answered on that thread), and how long the screen goes without showing a
// page's change. It takes minutes, so it runs only when asked: KAVREN_FLOOD_COMMANDS=10000;
// KAVREN_FLOOD_MIX=1 puts a valid LoginSession notice and a push among every ten commands.
#include "tests/support/ShellSession.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using testsupport::ShellSession;

constexpr int kStallLimitMs = 2500;
const char* const kNoticeText = "发送数据失败，请检查网络连接是否正常.";

// Runs in page 1: a bridge call every 20 ms, timed (the page waits while the shell's main thread
// answers it), and a 40-pixel box in the page's top-left corner that changes colour every 50 ms.
const char* const kWatchScript = R"JS(
(function () {
  window.floodWatch = {longestCallMs: 0, calls: 0};
  setInterval(function () {
    var t = performance.now();
    pm.GetMacAddressInfo();
    var d = performance.now() - t;
    window.floodWatch.calls++;
    if (d > window.floodWatch.longestCallMs) window.floodWatch.longestCallMs = d;
  }, 20);
  var box = document.createElement('div');
  box.style.cssText = 'position:fixed;left:0;top:0;width:40px;height:40px;z-index:99999;background:#ff0000';
  document.body.appendChild(box);
  var on = false;
  setInterval(function () { on = !on; box.style.background = on ? '#00ff00' : '#ff0000'; }, 50);
  return 'watching';
})()
)JS";

QByteArray command(int i, bool mix)
{
    if (mix && i % 10 == 5)
        return QStringLiteral("{\"CommandType\":4,\"MessageList\":[{\"Title\":\"flood-%1\"}]}").arg(i).toUtf8();
    if (mix && i % 10 == 8) {
        return QStringLiteral("{\"CommandType\":3,\"LoginId\":\"13800000001\",\"SessionId\":\"flood-%1\","
                              "\"Date\":\"d\",\"Operation\":1,\"LoginResult\":true}")
            .arg(i)
            .toUtf8();
    }
    if (i % 2)
        return "{\"CommandType\":\"3\"}";
    return "{\"CommandType\":3,\"LoginId\":\"13800000001\",\"Operation\":\"x\",\"LoginResult\":true}";
}

TEST(SessionFloodTest, WrongTypedCommandsNeverStallTheWindow)
{
    const int commands = qEnvironmentVariableIntValue("KAVREN_FLOOD_COMMANDS");
    if (commands <= 0)
        GTEST_SKIP() << "set KAVREN_FLOOD_COMMANDS to run the flood";
    const bool mix = qEnvironmentVariableIsSet("KAVREN_FLOOD_MIX");

    ShellSession session;
    ASSERT_TRUE(session.ok()) << "run the stage_install test first";
    std::string why;
    ASSERT_TRUE(session.startLoggedIn(1, true, &why)) << why;
    const qint64 watch = session.pages().run(QStringLiteral("RIRororiva/Index"), QString::fromUtf8(kWatchScript));
    ASSERT_TRUE(watch);
    ASSERT_TRUE(session.pages().waitForRun(watch, 10000));

    std::atomic<bool> stop { false };
    std::atomic<int> notices { 0 };
    std::atomic<int> strangers { 0 };
    std::thread answerer([&] {
        while (!stop) {
            const auto prompt = session.staged().prompts().next(100);
            if (!prompt)
                continue;
            ++notices;
            if (!prompt->has(kNoticeText))
                ++strangers;
            session.staged().prompts().answer(*prompt, "ok");
        }
    });
    // The page's box lies at the page area's top-left corner (the page area starts at 1,100).
    std::atomic<qint64> longestStill { 0 };
    std::thread painter([&] {
        QElapsedTimer clock;
        clock.start();
        std::vector<unsigned> pixels;
        unsigned shown = 0;
        qint64 changed = 0;
        while (!stop) {
            if (session.display().grab(QRect(15, 115, 2, 2), &pixels) && pixels.front() != shown) {
                const qint64 now = clock.elapsed();
                if (changed)
                    longestStill = std::max(longestStill.load(), now - changed);
                changed = now;
                shown = pixels.front();
            }
            QThread::msleep(15);
        }
    });

    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < commands; ++i) {
        const QJsonObject body { { QStringLiteral("phone"), QStringLiteral("13800000001") },
                                 { QStringLiteral("payload"), QString::fromUtf8(command(i, mix)) } };
        session.service().post(QStringLiteral("control/session/send"), QJsonDocument(body).toJson());
    }
    const qint64 sending = clock.elapsed();
    // A push after the flood: once it is traced, every command before it has been read.
    session.service().post(QStringLiteral("control/session/push"),
                           QByteArray("{\"phone\":\"13800000001\",\"messages\":[{\"Title\":\"after-the-flood\"}]}"));
    const bool drained = !session.staged().trace().waitFor({ "push-messages", "after-the-flood" }, 60000).empty();
    const qint64 read = session.pages().run(QStringLiteral("RIRororiva/Index"), QStringLiteral("window.floodWatch"));
    const auto figures = session.pages().waitForRun(read, 30000);
    stop = true;
    answerer.join();
    painter.join();

    ASSERT_TRUE(drained) << "the push after the flood never came through";
    ASSERT_TRUE(figures && figures->ok);
    const QJsonObject watched = QJsonDocument::fromJson(figures->result.toUtf8()).object();
    const double longestCall = watched.value(QStringLiteral("longestCallMs")).toDouble();
    std::printf("%d commands in %lld ms: %d notices, longest bridge call %.0f ms over %d calls, screen still "
                "for at most %lld ms\n",
                commands, sending, notices.load(), longestCall, watched.value(QStringLiteral("calls")).toInt(),
                longestStill.load());
    EXPECT_GT(notices.load(), 0);
    EXPECT_EQ(strangers.load(), 0) << "only the failed-command notice may show";
    EXPECT_LT(longestCall, kStallLimitMs) << "the main window's thread stalled";
    EXPECT_LT(longestStill.load(), kStallLimitMs) << "the window's page stopped being shown";

    if (mix) {
        // The valid notices and pushes came through, the pushes in the order they were sent.
        int validNotices = 0;
        int lastPushSent = -1;
        for (int i = 0; i < commands; ++i) {
            validNotices += i % 10 == 8;
            lastPushSent = i % 10 == 5 ? i : lastPushSent;
        }
        int lastPush = -1;
        int valid = 0;
        bool ordered = true;
        for (const std::string& line : session.staged().trace().lines()) {
            const auto at = line.find("flood-");
            if (line.find(" session-notice ") != std::string::npos)
                ++valid;
            if (line.find(" push-messages ") == std::string::npos || at == std::string::npos)
                continue;
            const int i = std::atoi(line.c_str() + at + 6);
            ordered = ordered && i > lastPush;
            lastPush = i;
        }
        EXPECT_TRUE(ordered) << "pushes out of order";
        EXPECT_EQ(lastPush, lastPushSent) << "pushes lost";
        EXPECT_EQ(valid, validNotices) << "valid notices lost";
    }
}

} // namespace

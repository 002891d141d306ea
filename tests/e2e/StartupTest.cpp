// Start-up of the real shell: the "/start" check, single instance, the last-chance handler, the
// service-address fallback and the logout restart chain.
#include "tests/support/DevServiceProcess.h"
#include "tests/support/StagedPrograms.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using testsupport::StagedPrograms;

// Fixture giving each test its own StagedPrograms; tests start the staged programs through it,
// then read back what those programs traced and which message boxes they raised.
class StartupTest : public ::testing::Test
{
protected:
    // A fatal assertion in SetUp skips the test body, so no test runs against a staging that
    // reports not ok; the message names the stage_install test that has to be run first.
    void SetUp() override { ASSERT_TRUE(m_staged.ok()) << "run the stage_install test first"; }
    StagedPrograms m_staged;
};

TEST_F(StartupTest, WithoutStartArgumentShowsItsMessageAndEnds)
{
    // An empty argument list gives the "/start" check nothing to match.
    QProcess* shell = m_staged.start(QStringLiteral("kavrenbox"), {});
    // Waits up to 30 s for the first message box; the box stays open until answered, which is why
    // the shell must still be running two checks later.
    auto prompt = m_staged.prompts().next(30000);
    ASSERT_TRUE(prompt) << "no message shown";
    EXPECT_TRUE(prompt->has("该文件不支持打开，请点击\\\"kavrenup.exe\\\"启动打开Kavren工具箱")) << prompt->json;
    EXPECT_TRUE(prompt->has("\"caption\":\"提示\"")) << prompt->json;
    EXPECT_TRUE(shell->state() == QProcess::Running) << "the process waits for the answer";
    // Only answering "ok" lets the shell go on; after that it must end within 10 s with code 0.
    m_staged.prompts().answer(*prompt, "ok");
    ASSERT_TRUE(shell->waitForFinished(10000));
    EXPECT_EQ(shell->exitCode(), 0);
    EXPECT_EQ(m_staged.prompts().all().size(), 1u) << "exactly one message";
    // No login-window line anywhere in the trace: the shell ended without ever reaching login.
    EXPECT_FALSE(m_staged.trace().contains({ "login-window" }));
}

TEST_F(StartupTest, StartInsideLongerWordIsAccepted)
{
    // "--x/startup" holds "/start" only inside a longer word, and the test expects it to be
    // accepted, so the check looks for the text anywhere in the argument.
    QProcess* shell = m_staged.start(QStringLiteral("kavrenbox"), { QStringLiteral("--x/startup") });
    EXPECT_FALSE(m_staged.trace().waitFor({ "kavrenbox", "login-window" }, 30000).empty());
    EXPECT_EQ(shell->state(), QProcess::Running);
    // An accepted start raises no message box at all.
    EXPECT_TRUE(m_staged.prompts().all().empty());
}

TEST_F(StartupTest, SecondInstanceAsksFirstToShowAndEnds)
{
    QProcess* first = m_staged.start(QStringLiteral("kavrenbox"), { QStringLiteral("/start") });
    // The first instance has to reach its login window before the second starts, so that the
    // single-instance check finds a running owner.
    ASSERT_FALSE(m_staged.trace().waitFor({ "kavrenbox", "login-window" }, 30000).empty());

    QProcess* second = m_staged.start(QStringLiteral("kavrenbox"), { QStringLiteral("/start") });
    auto prompt = m_staged.prompts().next(30000);
    ASSERT_TRUE(prompt);
    EXPECT_TRUE(prompt->has("工具箱已经运行")) << prompt->json;
    // The prompt's JSON carries the pid of the process that raised it; matching the second's pid
    // shows the message came from the newcomer, not from the running shell.
    EXPECT_TRUE(prompt->has("\"pid\":" + std::to_string(second->processId()))) << prompt->json;
    // The pid is wrapped in spaces so that, say, pid 12 cannot match a trace line written by pid
    // 123.
    const std::string firstPid = " " + std::to_string(first->processId()) + " ";
    EXPECT_FALSE(m_staged.trace().waitFor({ firstPid, "show-request" }, 10000).empty())
        << "the running shell did not receive the show request";
    m_staged.prompts().answer(*prompt, "ok");
    ASSERT_TRUE(second->waitForFinished(10000));
    EXPECT_EQ(second->exitCode(), 0);
    const std::string secondPid = " " + std::to_string(second->processId()) + " ";
    // The second pid never traced a login window, so it ended before login.
    EXPECT_FALSE(m_staged.trace().contains({ secondPid, "login-window" }))
        << "the second instance must end before any login window";
    EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_F(StartupTest, UnresolvableHostUsesFallbackWithoutMessage)
{
    // The host that would be used if the override were ignored resolves to 127.0.0.1, so only a
    // different compiled-in fallback tells the two apart (scripts/test.sh builds with one).
    const std::string fallback = KAVREN_FALLBACK_ADDRESS;
    if (fallback == "127.0.0.1")
        GTEST_SKIP() << "built with the fallback address 127.0.0.1, which cannot be told from the default host";
    // The ".invalid" top-level domain is reserved and never resolves, which forces the fallback
    // path.
    m_staged.environment().insert(QStringLiteral("KAVREN_SERVICE_HOST"), QStringLiteral("no-such-host.invalid"));
    m_staged.start(QStringLiteral("kavrenbox"), { QStringLiteral("/start") });
    EXPECT_FALSE(m_staged.trace().waitFor({ "kavrenbox", "login-window" }, 30000).empty());
    EXPECT_TRUE(m_staged.trace().contains({ "kavrenbox", "service-address " + fallback }));
    EXPECT_FALSE(m_staged.trace().contains({ "kavrenbox", "service-address 127.0.0.1" }));
    // The fallback is silent: no message box.
    EXPECT_TRUE(m_staged.prompts().all().empty());
}

TEST_F(StartupTest, ScreenAt120DpiScalesOnceBy125)
{
    // Qt's own scaling is off: the logical DPI reaches our factor, and geometry is scaled once.
    m_staged.environment().insert(QStringLiteral("QT_FONT_DPI"), QStringLiteral("120"));
    // The factor expected below is 120 / 96 = 1.25.
    m_staged.start(QStringLiteral("kavrenbox"), { QStringLiteral("/start") });
    EXPECT_FALSE(m_staged.trace().waitFor({ "kavrenbox", "login-window" }, 30000).empty());
    EXPECT_TRUE(m_staged.trace().contains({ "kavrenbox", "dpi-scale 1.25" }));
    // One pass at 1.25 gives 1607x902; scaling a second time would give about 2009x1128.
    EXPECT_TRUE(m_staged.trace().contains({ "kavrenbox", "main-size 1607x902" }));
}

TEST_F(StartupTest, UnhandledExceptionShowsTheOneMessageThenEnds)
{
    // The shell, with a fault injected into its first event.
    const QString probe = m_staged.file(QStringLiteral("kavren-fault-probe"));
    // Copies the probe next to the staged programs so it runs among the same staged files; the
    // assertion fails if the copy fails.
    ASSERT_TRUE(QFile::copy(QStringLiteral(KAVREN_FAULT_PROBE), probe));
    QProcess* shell = m_staged.start(QStringLiteral("kavren-fault-probe"), { QStringLiteral("/start") });
    auto prompt = m_staged.prompts().next(30000);
    ASSERT_TRUE(prompt);
    EXPECT_TRUE(prompt->has("Kavren工具箱：获取数据出现异常,请检查网络连接是否正常")) << prompt->json;
    m_staged.prompts().answer(*prompt, "ok");
    ASSERT_TRUE(shell->waitForFinished(10000));
    // After its one message the handler ends the process with a nonzero code.
    EXPECT_NE(shell->exitCode(), 0);
}

TEST_F(StartupTest, LogoutRestartsThroughReloginOnceShellIsGone)
{
    // The updater asks the service before it hands over.
    testsupport::DevServiceProcess service(m_staged);
    // The dev service must be up before the probe logs out, because the updater further down the
    // chain asks it before handing over.
    ASSERT_TRUE(service.ok());
    service.configure(m_staged);
    const QString probe = m_staged.file(QStringLiteral("kavren-logout-probe"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KAVREN_LOGOUT_PROBE), probe));
    // Started without arguments; the probe logs out by itself and exits with 0.
    QProcess* shell = m_staged.start(QStringLiteral("kavren-logout-probe"), {});
    ASSERT_TRUE(shell->waitForFinished(10000));
    EXPECT_EQ(shell->exitCode(), 0);
    const std::string shellPid = std::to_string(shell->processId());

    // Each wait covers one step of the chain, up to 20 s for the restarter and the updater and 30
    // s for the shell's login window.
    EXPECT_FALSE(m_staged.trace().waitFor({ "kavren-relogin", "relogin-start" }, 20000).empty());
    EXPECT_FALSE(m_staged.trace().waitFor({ "kavrenup", "start-shell" }, 20000).empty());
    EXPECT_FALSE(m_staged.trace().waitFor({ "kavrenbox", "login-window" }, 30000).empty());

    // Order: the probe's logout, then the restarter, then the updater, then the shell.
    const auto lines = m_staged.trace().lines();
    // Returns the index of the first trace line containing the text, or -1 if there is none; only
    // first occurrences are compared, so a later repeat does not change the order.
    auto indexOf = [&](const std::string& text) {
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].find(text) != std::string::npos)
                return static_cast<int>(i);
        }
        return -1;
    };
    const int logout = indexOf("logout-shell");
    const int relogin = indexOf("relogin-start");
    const int handOver = indexOf("start-shell");
    const int login = indexOf("login-window");
    ASSERT_GE(logout, 0) << "the probe's logout was not traced";
    ASSERT_GE(relogin, 0);
    ASSERT_GE(handOver, 0);
    ASSERT_GE(login, 0);
    // Strictly increasing indices prove the order logout, restarter, updater, shell.
    EXPECT_LT(logout, relogin);
    EXPECT_LT(relogin, handOver);
    EXPECT_LT(handOver, login);
}

} // namespace

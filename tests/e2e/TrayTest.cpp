// The ways in and out of the running shell as a user takes them: closing to the tray (or to the
// taskbar where there is no tray) and back with a second start, the tray and main menus, exit
// and logout with their questions, clearing the cache, the settings window and autostart.
#include "tests/support/ShellSession.h"
#include "tests/support/WaitUntil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using testsupport::ShellSession;
using testsupport::waitUntil;

// The close button.
constexpr int kCloseX = 1270;
// Screen coordinates of the main window's close button, as passed to m_session.click.
constexpr int kCloseY = 17;

// Fixture around one ShellSession; each test starts the shell logged in, drives it by clicks,
// menus and page scripts, and checks the trace, the prompts and the staged files.
class TrayTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_session.ok()) << "run the stage_install test first"; }
    void TearDown() override
    {
        // The trace is dumped only for failing tests, which keeps passing runs quiet.
        if (HasFailure())
            m_session.dumpTrace();
    }

    // A fatal assertion here returns only from this helper, as gtest fatal assertions do; `why`
    // receives the reason a login start failed.
    void startLoggedIn()
    {
        std::string why;
        ASSERT_TRUE(m_session.startLoggedIn(1, true, &why)) << why;
    }
    testsupport::TraceFile& trace() { return m_session.staged().trace(); }
    QByteArray readFile(const QString& name)
    {
        QFile f(m_session.staged().file(name));
        // An unreadable file reads as "<missing>", so contains() checks fail and the streamed text
        // shows that the file was absent.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Positions count items in the menu; the comments at the call sites name the item.
    void mainMenu(int position) { ASSERT_TRUE(m_session.mainMenu(position)); }
    void trayMenu(int position) { ASSERT_TRUE(m_session.trayMenu(position)); }

    ShellSession m_session;
};

TEST_F(TrayTest, WithoutATrayClosingMinimisesAndASecondStartBringsItBack)
{
    startLoggedIn();
    // No tray host is started in this test, so the shell must trace that it found no tray.
    EXPECT_TRUE(trace().contains({ "tray-add no tray" }));
    // mark() returns the current trace position; passed to waitFor as `from`, it makes only lines
    // traced after it count.
    std::size_t from = m_session.mark();
    ASSERT_TRUE(m_session.click(kCloseX, kCloseY));
    EXPECT_FALSE(trace().waitFor({ "close-to-tray minimised" }, 10000, from).empty())
        << "without a tray the window must stay reachable";
    from = m_session.mark();
    // A second "/start" while the shell runs hits the single-instance path and raises the "already
    // running" message.
    QProcess* second = m_session.staged().start(QStringLiteral("kavrenbox"), { QStringLiteral("/start") });
    auto prompt = m_session.staged().prompts().next(30000);
    ASSERT_TRUE(prompt);
    EXPECT_TRUE(prompt->has("工具箱已经运行"));
    m_session.staged().prompts().answer(*prompt, "ok");
    ASSERT_TRUE(second->waitForFinished(10000));
    // main-panel-shown after the mark shows that the second start brought the minimised window
    // back.
    EXPECT_FALSE(trace().waitFor({ "main-panel-shown" }, 10000, from).empty());
}

TEST_F(TrayTest, WithATrayClosingHidesAndTheTrayMenuRunsItsCommands)
{
    // Without a tray host the tray menu cannot be reached, so the whole test is skipped.
    if (!m_session.startTray())
        GTEST_SKIP() << "no tray host (trayer) to put the icon on; the tray menu cannot be reached";
    startLoggedIn();
    ASSERT_FALSE(trace().waitFor({ "tray-add shown" }, 10000).empty());
    std::size_t from = m_session.mark();
    ASSERT_TRUE(m_session.click(kCloseX, kCloseY));
    EXPECT_FALSE(trace().waitFor({ "close-to-tray hidden" }, 10000, from).empty());
    // No window with that exact title found within 1 s means the window is hidden, not just
    // minimised.
    EXPECT_TRUE(m_session.display().waitForWindow(QStringLiteral("^Kavren工具箱$"), 1000).isEmpty()) << "hidden";

    // 打开主面板 brings it back.
    from = m_session.mark();
    trayMenu(1);
    // The first tray item must trace its command and then show the main panel.
    EXPECT_FALSE(trace().waitFor({ "menu-command 1149" }, 10000, from).empty());
    EXPECT_FALSE(trace().waitFor({ "main-panel-shown" }, 10000, from).empty());
    EXPECT_FALSE(m_session.display().waitForWindow(QStringLiteral("^Kavren工具箱$"), 10000).isEmpty());

    // 退出工具箱 answered 取消: nothing happens.
    from = m_session.mark();
    // The fifth tray item is exit; it first asks with a two-choice notice.
    trayMenu(5);
    auto prompt = m_session.staged().prompts().next(20000);
    ASSERT_TRUE(prompt);
    EXPECT_TRUE(prompt->has("\"kind\":\"CNoticeTwoSelect2\""));
    EXPECT_TRUE(prompt->has("退出Kavren工具箱,"));
    m_session.staged().prompts().answer(*prompt, "cancel");

    // Answered 确定: the launched apps are closed and the process ends with 0 about half a second later.
    trayMenu(5);
    // That the menu raises a new prompt at all shows it still answers after the cancel.
    prompt = m_session.staged().prompts().next(20000);
    ASSERT_TRUE(prompt);
    // The menu answered again, and an exit's first step (the tray icon removed) never came: the
    // cancelled question did nothing.
    EXPECT_EQ(m_session.shell()->state(), QProcess::Running);
    EXPECT_FALSE(trace().contains({ "tray-remove" })) << "取消 must not exit";
    // The timer starts just before the answer, so it measures only the exit delay; about half a
    // second is expected and 1500 ms leaves a margin.
    QElapsedTimer ending;
    ending.start();
    m_session.staged().prompts().answer(*prompt, "ok");
    ASSERT_TRUE(m_session.shell()->waitForFinished(10000));
    EXPECT_LT(ending.elapsed(), 1500);
    EXPECT_EQ(m_session.shell()->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_session.shell()->exitCode(), 0);
    // Exit closes the launched apps and removes the tray icon before the process ends.
    EXPECT_TRUE(trace().contains({ "close-launched-apps" }));
    EXPECT_TRUE(trace().contains({ "tray-remove" }));
}

TEST_F(TrayTest, LogoutWritesTheFlagAndTheLoginWindowComesBackWithoutLoggingIn)
{
    startLoggedIn();
    const std::size_t from = m_session.mark();
    mainMenu(4); // 注销
    auto prompt = m_session.staged().prompts().next(20000);
    ASSERT_TRUE(prompt);
    EXPECT_TRUE(prompt->has("注销Kavren工具箱,"));
    // Confirming logout ends the shell with 0 and starts the restart chain.
    m_session.staged().prompts().answer(*prompt, "ok");
    ASSERT_TRUE(m_session.shell()->waitForFinished(10000));
    EXPECT_EQ(m_session.shell()->exitCode(), 0);
    // The flag has to be written as its own [LogOut] section with LogOut=1 on the very next line.
    EXPECT_TRUE(readFile(QStringLiteral("UserInfo.ini")).contains("[LogOut]\nLogOut=1"))
        << readFile(QStringLiteral("UserInfo.ini")).toStdString();
    EXPECT_FALSE(trace().waitFor({ "kavren-relogin", "relogin-start" }, 20000, from).empty());
    // 60 s allows for the restarter, the updater and a fresh shell; logged-out=1 on the
    // login-window line means the window came back without logging in by itself.
    EXPECT_FALSE(trace().waitFor({ "login-window", "logged-out=1" }, 60000, from).empty())
        << "the login window comes back and does not log in by itself";
}

TEST_F(TrayTest, ClearCacheLeavesTheMarkerAndTheNextStartRemovesTheCache)
{
    startLoggedIn();
    // The cache folder exists before clearing, so its later absence means something.
    ASSERT_TRUE(QFileInfo(m_session.staged().file(QStringLiteral("cache"))).isDir());
    mainMenu(6); // 清除缓存
    auto prompt = m_session.staged().prompts().next(20000);
    ASSERT_TRUE(prompt);
    EXPECT_TRUE(prompt->has("缓存清理将在下次重启时候生效。"));
    m_session.staged().prompts().answer(*prompt, "ok");
    // Clearing only writes the marker file clrCache.txt with exactly "true"; the folder itself
    // stays until the next start.
    EXPECT_TRUE(waitUntil([&] { return readFile(QStringLiteral("clrCache.txt")) == QByteArray("true"); }, 10000))
        << readFile(QStringLiteral("clrCache.txt")).toStdString();
    // Killing the shell ends it without a normal exit, so only the next start can act on the
    // marker.
    m_session.shell()->kill();
    m_session.shell()->waitForFinished(10000);
    // The marker sits in the cache folder's place until the next start.
    const QString marker = m_session.staged().file(QStringLiteral("cache/marker-of-this-test"));
    // A file dropped into the cache folder; its absence after the restart proves the folder was
    // deleted.
    QFile(marker).open(QIODevice::WriteOnly);
    const std::size_t from = m_session.mark();
    m_session.startShell();
    ASSERT_FALSE(trace().waitFor({ "login-window" }, 60000, from).empty());
    EXPECT_FALSE(QFileInfo::exists(marker)) << "the cache folder was removed before the browsers opened it";
    // The next start also consumes the clrCache.txt marker.
    EXPECT_FALSE(QFileInfo::exists(m_session.staged().file(QStringLiteral("clrCache.txt"))));
}

TEST_F(TrayTest, SettingsSavedFromThePageChangeTheFilesAndTheAutostartEntry)
{
    startLoggedIn();
    ASSERT_TRUE(m_session.pages().clearLog());
    // Settings are opened twice: the first time closed with Escape and nothing saved, the second
    // left open to be saved from the page.
    for (int opening = 1; opening <= 2; ++opening) {
        const std::size_t from = m_session.mark();
        mainMenu(5); // 设置
        ASSERT_FALSE(trace().waitFor({ "settings-bound" }, 30000, from).empty()) << "opening " << opening;
        if (opening == 1) {
            m_session.screenshot(QStringLiteral("settings-window"));
            // Closed with its X: nothing saved.
            ASSERT_TRUE(m_session.runIn(QStringLiteral("Account/Set"), QStringLiteral("true")));
            m_session.keys({ QStringLiteral("Escape") });
            ASSERT_FALSE(trace().waitFor({ "settings-closed" }, 10000, from).empty());
        }
    }
    // Bound on each opening: the page got its switches twice. The page reports its calls on
    // its own, a moment after the shell has made them.
    const auto binds = [&] {
        int count = 0;
        for (const auto& call : m_session.pages().log())
            count += call.call == QLatin1String("bindSet") ? 1 : 0;
        return count;
    };
    EXPECT_TRUE(waitUntil([&] { return binds() >= 2; }, 10000));
    EXPECT_EQ(binds(), 2);

    const std::size_t from = m_session.mark();
    ASSERT_TRUE(
        m_session.runIn(QStringLiteral("Account/Set"), QStringLiteral("CB_CustomFunction('1','0','1','1',0,5)")));
    // The save has to trace the four values passed in and close the settings window.
    ASSERT_FALSE(trace().waitFor({ "settings-saved 1,0,1,1" }, 10000, from).empty());
    ASSERT_FALSE(trace().waitFor({ "settings-closed" }, 10000, from).empty());
    const QByteArray ini = readFile(QStringLiteral("UserInfo.ini"));
    EXPECT_TRUE(ini.contains("TipCheck=1")) << ini.toStdString();
    EXPECT_TRUE(ini.contains("CancelRemind=1")) << ini.toStdString();
    // The autostart entry is looked for in the home folder's .config/autostart, next to the staged
    // directory.
    QFile entry(m_session.staged().dir() + QStringLiteral("/../home/.config/autostart/kavrenbox.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly)) << entry.fileName().toStdString();
    const QString text = QString::fromUtf8(entry.readAll());
    // Autostart runs kavrenup, not the shell, with its path quoted and "/start" after it.
    EXPECT_TRUE(
        text.contains(QStringLiteral("Exec=\"%1\" /start").arg(m_session.staged().file(QStringLiteral("kavrenup")))))
        << text.toStdString();
    const QByteArray accounts = readFile(QStringLiteral("UserInfo.json"));
    EXPECT_TRUE(accounts.contains("\"isAutoLogin\":\"1\",\"isKeepPwd\":\"1\",\"password\":\"kavren123\""))
        << accounts.toStdString();
}

TEST_F(TrayTest, RightsOpenEveryMatchingLinkAndAnEmptyOneOpensTheSupportPage)
{
    startLoggedIn();
    const QString base = m_session.service().baseUrl();
    // An empty link for this right falls back to the support page.
    mainMenu(1); // 修改密码: its link is empty
    EXPECT_TRUE(waitUntil([&] { return !m_session.staged().opened().isEmpty(); }, 10000));
    mainMenu(2); // 常见问题: two entries of that name
    EXPECT_TRUE(waitUntil([&] { return m_session.staged().opened().size() >= 3; }, 10000));
    // The order of the list is checked as well: first the support page for the empty link, then
    // both matching Help entries in their own order.
    EXPECT_EQ(m_session.staged().opened(),
              (QStringList { QStringLiteral(KAVREN_SUPPORT_SITE "page/15"), base + QStringLiteral("Help/Index"),
                             base + QStringLiteral("Help/Index?part=2") }));
}

TEST_F(TrayTest, SettingsSavedByAPageBeforeTheWindowWasEverOpenedAreKept)
{
    startLoggedIn();
    const std::size_t from = m_session.mark();
    ASSERT_TRUE(
        m_session.runIn(QStringLiteral("RIRororiva/Index"), QStringLiteral("CB_CustomFunction('0','1','1','1',0,5)")));
    ASSERT_FALSE(trace().waitFor({ "settings-saved 0,1,1,1" }, 10000, from).empty());
    const QByteArray ini = readFile(QStringLiteral("UserInfo.ini"));
    EXPECT_TRUE(ini.contains("TipCheck=1")) << ini.toStdString();
    EXPECT_TRUE(ini.contains("CancelRemind=1")) << ini.toStdString();
    // The saved account is still there, with the choice.
    const QByteArray accounts = readFile(QStringLiteral("UserInfo.json"));
    // The save keeps the stored account and records the auto-login choice in it.
    EXPECT_TRUE(accounts.contains("\"account\":\"13800000001\"")) << accounts.toStdString();
    EXPECT_TRUE(accounts.contains("\"isAutoLogin\":\"1\"")) << accounts.toStdString();
}

} // namespace

// The shell's logic that needs no login: script-command handlers, the exit routine, the page
// creation order and the updater's start-up decisions.
#include "browser/ClientHandler.h"
#include "browser/ScriptCommandTable.h"
#include "platform/MessageIds.h"
#include "platform/MessageMap.h"
#include "platform/ServiceConfig.h"
#include "platform/gui/Prompts.h"
#include "shell/CPelmoraDlg.h"
#include "shell/CSystemSetWnd.h"
#include "shell/ChildWindows.h"
#include "shell/ShellExit.h"
#include "shell/ShellMenus.h"
#include "shell/ShellScriptCommands.h"
#include "tests/support/RecordingDesktop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <stdexcept>

#include <gtest/gtest.h>

namespace {

// Network state whose connectivity a test can flip to drive the offline path of page loads.
class SwitchableNetwork : public platform::NetworkState
{
public:
    bool connected = true;
    bool isConnected() const override { return connected; }
};

// Fixture: the main dialog is built on a recording desktop and a switchable network, and the
// shell's script-command handlers are installed into its command set.
class ShellCommands : public ::testing::Test
{
protected:
    ShellCommands()
    {
        platform::OsServices os;
        os.desktop = m_desktop;
        os.network = m_network;
        m_main = std::make_unique<shell::CPelmoraDlg>(os);
        shell::ShellScriptCommands::install(m_main->commands(), m_main->parts());
    }
    // Clears the prompt answerer so that an answerer set by one test, which captures that test's
    // locals, is never called after the test ends.
    ~ShellCommands() override { platform::Prompts::setAnswerer({}); }

    // Finds the first table row for the command, takes that row's value names, and runs the
    // command with those names paired with the given values; a name with no row runs with no
    // names.
    QVariant run(const char* name, QVariantList values = {})
    {
        // The value names of the command's first row.
        QStringList names;
        for (const browser::commands::Row& row : browser::commands::rows()) {
            if (row.command && QLatin1String(row.command) == QLatin1String(name)) {
                names = browser::commands::valueNames(row);
                break;
            }
        }
        return m_main->commands().run(browser::ScriptCommand { QString::fromLatin1(name), names, std::move(values) });
    }

    std::shared_ptr<testsupport::RecordingDesktop> m_desktop = std::make_shared<testsupport::RecordingDesktop>();
    std::shared_ptr<SwitchableNetwork> m_network = std::make_shared<SwitchableNetwork>();
    std::unique_ptr<shell::CPelmoraDlg> m_main;
};

// Checks one direction, that each served name is in the table; the next test checks that each row
// has a handler.
TEST_F(ShellCommands, EveryHandlerServesACommandOfTheTable)
{
    QSet<QString> table;
    for (const browser::commands::Row& row : browser::commands::rows()) {
        if (row.command)
            table.insert(QString::fromLatin1(row.command));
    }
    const QStringList served = m_main->commands().names();
    for (const QString& name : served)
        EXPECT_TRUE(table.contains(name)) << name.toStdString() << " is no command of the table";
}

// Every row of the table reaches a handler that reads exactly the values the row gives, by
// their names.
TEST_F(ShellCommands, EveryRowIsServedByAHandlerOfItsValues)
{
    const browser::ScriptCommandHandlers& handlers = m_main->commands();
    for (const browser::commands::Row& row : browser::commands::rows()) {
        if (!row.command)
            continue;
        const QString command = QString::fromLatin1(row.command);
        // Labels any failure with the row's function and command.
        SCOPED_TRACE(std::string(row.function) + " -> " + row.command);
        ASSERT_TRUE(handlers.has(command)) << "no handler";
        QStringList given = browser::commands::valueNames(row);
        QStringList read = handlers.valueNames(command);
        // Sorting both lists makes the comparison ignore the order in which names are listed.
        given.sort();
        read.sort();
        EXPECT_EQ(read, given) << "the handler reads " << read.join(QLatin1Char(',')).toStdString()
                               << ", the row gives " << given.join(QLatin1Char(',')).toStdString();
    }
}

TEST_F(ShellCommands, ForceLoginAsksTheSkinnedQuestionAndOnlyOkConfirms)
{
    // Only "ok" confirms; "cancel" and "close" both give false, and each round also checks the
    // prompt's kind and text.
    for (const char* answer : { "ok", "cancel", "close" }) {
        platform::PromptInfo seen;
        platform::Prompts::setAnswerer([&](const platform::PromptInfo& info) {
            seen = info;
            return QString::fromLatin1(answer);
        });
        const QVariant confirmed = run("askForceLogin");
        EXPECT_EQ(confirmed.toBool(), QLatin1String(answer) == QLatin1String("ok")) << answer;
        EXPECT_EQ(seen.kind, QStringLiteral("CNoticeTwoSelect"));
        EXPECT_EQ(seen.lines.join(QString()), QStringLiteral("账号已登陆，是否强制登陆!"));
    }
}

TEST_F(ShellCommands, StartPageAndLoadWaitAreSetAtOnce)
{
    // Defaults are start page 1 and loadWaitOff true; a single setStartPage call with {3, false}
    // changes both.
    EXPECT_EQ(m_main->navigation().startPage(), 1);
    EXPECT_TRUE(m_main->navigation().loadWaitOff()) << "true until the login says otherwise";
    run("setStartPage", { 3, false });
    EXPECT_EQ(m_main->navigation().startPage(), 3);
    EXPECT_FALSE(m_main->navigation().loadWaitOff());
}

TEST_F(ShellCommands, AddressesGoToTheDesktop)
{
    // The address reaches the desktop as one openUrl call and nothing else.
    run("openWithDefaultApp", { QStringLiteral("https://example.test/help"), true });
    EXPECT_EQ(m_desktop->calls(), QStringList { QStringLiteral("openUrl https://example.test/help") });
}

TEST_F(ShellCommands, PageLoadsWithoutANetworkShowTheOfflineNoticeOnce)
{
    QStringList shown;
    platform::Prompts::setAnswerer([&](const platform::PromptInfo& info) {
        shown.append(info.kind + QLatin1Char(':') + info.lines.join(QString()));
        return QStringLiteral("ok");
    });
    // Offline now, so each of the five loads below finds no network.
    m_network->connected = false;
    // Every page of an offline machine finishes its load; the notice shows once, not five times.
    for (const char* path : { "RIRororiva/Index", "Course/Index", "Service/Index", "UserCenter", "GoldExchange/Index" })
        m_main->onPageLoaded(nullptr, platform::ServiceConfig::pageUrl(QString::fromLatin1(path)));
    // Each load asks for its notice with a zero-time call; a call made after them runs after
    // all five have.
    bool handled = false;
    // Queued after the five loads' zero-time calls; events are processed until it runs, with a 5 s
    // limit so a stuck queue fails the test instead of hanging it.
    QTimer::singleShot(0, m_main.get(), [&] { handled = true; });
    QElapsedTimer waited;
    waited.start();
    while (!handled && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(handled);
    EXPECT_EQ(
        shown,
        QStringList { QStringLiteral("CNoticeDialogModel:连接Kavren工具箱服务器失败，请检查网络连接是否正常！") });
    // Offline loads leave the current page at 1.
    EXPECT_EQ(m_main->navigation().currentPage(), 1) << "offline: no page switch";

    // Back online, a load shows no notice at all.
    m_network->connected = true;
    shown.clear();
    m_main->onPageLoaded(nullptr, platform::ServiceConfig::pageUrl(QStringLiteral("UserCenter")));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(shown.isEmpty());
}

// The tray menu stays reachable while a dialog of the shell is up (a desktop tray talks to the
// shell over D-Bus, past the dialog's modality). Its items run here from inside that dialog,
// as they would then.
TEST_F(ShellCommands, LogoutWhileTheExitQuestionIsUpOnlyRaisesTheQuestion)
{
    bool ended = false;
    // The restarter does nothing, and endProcess throws; if the logout went on to end the shell,
    // the test would stop there with ended set.
    m_main->shellExit().setStartRestarter([] {});
    m_main->shellExit().setEndProcess([&](int) {
        ended = true;
        throw std::runtime_error("the shell ended");
    });
    QStringList asked;
    // The first prompt is the exit question; while it is up, the tray's logout runs, and any
    // prompt of its own would add a second entry. Answering cancel ends the exit without ending
    // the shell.
    platform::Prompts::setAnswerer([&](const platform::PromptInfo& info) {
        asked.append(info.lines.value(0));
        if (asked.size() == 1)
            m_main->menus().confirmLogOut(); // 注销 from the tray menu
        return QStringLiteral("cancel");
    });
    m_main->menus().confirmExit();
    EXPECT_EQ(asked, QStringList { QStringLiteral("退出Kavren工具箱,") });
    EXPECT_FALSE(ended);
}

TEST_F(ShellCommands, SettingsChosenAgainWhileOpenKeepTheirPage)
{
    shell::CSystemSetWnd& settings = m_main->windows().settings();
    // A QPointer turns null if the handler is deleted, so a replaced and deleted handler fails the
    // check instead of being compared as a dangling pointer.
    QPointer<browser::ClientHandler> shown;
    bool kept = false;
    // This zero-time call runs while the openSettings call below is still open; it opens the
    // window again, checks that the handler and visibility are unchanged, then rejects to close
    // the window.
    QTimer::singleShot(0, &settings, [&] {
        shown = settings.handler();
        m_main->windows().openSettings(); // 系统设置 from the tray menu
        kept = shown && settings.handler() == shown && settings.isVisible();
        settings.reject();
    });
    m_main->windows().openSettings();
    EXPECT_TRUE(kept) << "the open window's browser was replaced";
}

TEST(PageOrder, StartPageOneToFourGoesFirst)
{
    // A start page from 1 to 4 moves to the front and the rest keep their order (3 gives
    // 3,1,2,4,5); 5 and 0 give the plain order.
    EXPECT_EQ(shell::PageBrowsers::creationOrder(1), (QList<int> { 1, 2, 3, 4, 5 }));
    EXPECT_EQ(shell::PageBrowsers::creationOrder(3), (QList<int> { 3, 1, 2, 4, 5 }));
    EXPECT_EQ(shell::PageBrowsers::creationOrder(4), (QList<int> { 4, 1, 2, 3, 5 }));
    EXPECT_EQ(shell::PageBrowsers::creationOrder(5), (QList<int> { 1, 2, 3, 4, 5 }));
    EXPECT_EQ(shell::PageBrowsers::creationOrder(0), (QList<int> { 1, 2, 3, 4, 5 }));
}

// Thrown by the test's endProcess so that nothing after the end step runs and runExit can return.
struct EndOfProcess
{
    int code;
};

// The shell waits 500 ms between asking the browsers to shut down and ending; the tests, 100.
constexpr int kTestShutdownWaitMs = 100;

// The steps in the order they happened, and the time from tray removal to the end; -1 means the
// end was never reached.
struct ExitRun
{
    QStringList steps;
    qint64 shutdownToEndMs = -1;
};

// Wires a ShellExit to a local message map and records each step. The expected steps hold no
// shutdown-browser, so the routine does not deliver that message to the map during the run.
ExitRun runExit(bool logout)
{
    ExitRun run;
    platform::MessageMap mainWindow;
    QElapsedTimer sinceShutdownPosted;
    mainWindow.on(platform::msg::kShutdownBrowser, [&](quintptr, const QVariant&) {
        run.steps.append(QStringLiteral("shutdown-browser"));
        return qintptr(0);
    });
    shell::ShellExit exit(&mainWindow);
    exit.setShutdownWaitMs(kTestShutdownWaitMs);
    exit.setRemoveTrayIcon([&] {
        run.steps.append(QStringLiteral("tray-removed"));
        // Timing starts at tray removal, so shutdownToEndMs covers the shutdown wait up to the
        // end.
        sinceShutdownPosted.start();
    });
    exit.setCloseSession([&] { run.steps.append(QStringLiteral("session-closed")); });
    exit.setStartRestarter([&] { run.steps.append(QStringLiteral("restarter")); });
    exit.setEndProcess([&](int code) {
        run.shutdownToEndMs = sinceShutdownPosted.elapsed();
        run.steps.append(QStringLiteral("end %1").arg(code));
        // Throwing stops the routine at the end step, just as ending the process would.
        throw EndOfProcess { code };
    });
    try {
        if (logout)
            exit.logOutShell();
        else
            exit.exitShell();
    } catch (const EndOfProcess&) {
    }
    return run;
}

TEST(ShellExit, ExitRemovesTheTrayWaitsClosesTheSessionAndEndsWithZero)
{
    const ExitRun run = runExit(false);
    EXPECT_EQ(
        run.steps,
        (QStringList { QStringLiteral("tray-removed"), QStringLiteral("session-closed"), QStringLiteral("end 0") }));
    // At least the configured wait, and under a second beyond it to allow for a slow machine.
    EXPECT_GE(run.shutdownToEndMs, kTestShutdownWaitMs);
    EXPECT_LT(run.shutdownToEndMs, kTestShutdownWaitMs + 1000);
}

TEST(ShellExit, LogoutAlsoStartsTheRestarterJustBeforeTheEnd)
{
    const ExitRun run = runExit(true);
    // Same order as a plain exit, with the restarter between session close and end.
    EXPECT_EQ(run.steps,
              (QStringList { QStringLiteral("tray-removed"), QStringLiteral("session-closed"),
                             QStringLiteral("restarter"), QStringLiteral("end 0") }));
}

} // namespace

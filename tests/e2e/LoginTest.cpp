// The login as a user does it: the real shell under a private X server, typing into the real
// login page, against the dev service's session port.
#include "session/BuildLoginCommand.h"
#include "session/Connection.h"
#include "session/CurrentUser.h"
#include "session/Frame.h"
#include "session/SessionRecord.h"
#include "tests/support/DevServiceProcess.h"
#include "tests/support/LoopbackListener.h"
#include "tests/support/PageControl.h"
#include "tests/support/ShellSession.h"
#include "tests/support/StagedPrograms.h"
#include "tests/support/VirtualDisplay.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

namespace {

using testsupport::DevServiceProcess;
using testsupport::StagedPrograms;
using testsupport::VirtualDisplay;

// Drives the shell end to end under a private X display, one fresh setup per test: SetUp stages
// the programs, starts a dev service configured against them and a page controller on the
// service's base address, and points the shell at the display. Each test then starts the shell,
// clicks and types into the login page with xdotool, and judges the outcome through the staged
// programs' trace, their prompt channel (next, answer, all), the service log and files in the
// staged folder. Tests steer the service through control posts, sent before or during a run, to
// refuse, stall, displace or write raw frames. The constants are the expected window title and the
// account used throughout.
const QString kLoginTitle = QStringLiteral("Kavren工具箱登录页面");
const QString kPhone = QStringLiteral("13800000001");
const QString kPassword = QStringLiteral("kavren123");

std::chrono::steady_clock::time_point now()
{
    return std::chrono::steady_clock::now();
}

// A steady clock is used so the measured waits in the timeout tests cannot jump with a change of
// wall-clock time; duration<double> yields fractional seconds, e.g. 4.2.
double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(now() - start).count();
}

class LoginTest : public ::testing::Test
{
protected:
    // A fatal failure here skips the test body, so every test may assume staged programs, a
    // display and a running service. The service takes the staged programs both to start and to
    // configure them, and both environment entries must be set before any start so the shell opens
    // its window on this display through xcb.
    void SetUp() override
    {
        ASSERT_TRUE(m_staged.ok()) << "run the stage_install test first";
        ASSERT_TRUE(m_display.ok()) << "no Xvfb";
        m_service = std::make_unique<DevServiceProcess>(m_staged);
        ASSERT_TRUE(m_service->ok());
        m_service->configure(m_staged);
        m_pages = std::make_unique<testsupport::PageControl>(m_service->baseUrl());
        m_staged.environment().insert(QStringLiteral("DISPLAY"), m_display.name());
        m_staged.environment().insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    }

    // Starts the shell and waits for its login page.
    QProcess* startShell()
    {
        // Three waits in order: the page-loaded trace for the login address (60 s), the window by
        // its title (30 s), then the page's bind call (30 s). They are EXPECT, not ASSERT, so a
        // missed step is reported while the caller still goes on with an empty window or bind.
        QProcess* shell = m_staged.start(QStringLiteral("kavrenbox"), { QStringLiteral("/start") });
        EXPECT_FALSE(m_staged.trace().waitFor({ "page-loaded", "/Account/Login" }, 60000).empty());
        m_window = m_display.waitForWindow(kLoginTitle, 30000);
        EXPECT_FALSE(m_window.isEmpty());
        // The page has its saved accounts (and has decided whether to log in by itself).
        m_bind = m_pages->waitForCall(QStringLiteral("bind"), QStringLiteral("Account/Login"), 30000);
        EXPECT_TRUE(m_bind) << "the login page did not get its accounts";
        return shell;
    }

    // Types account and password into the page and presses its login button, as a user would.
    void typeLogin(const QString& account, const QString& password)
    {
        // The offsets are relative to the login window: 105 and 157 are the account and password
        // fields, 270 the login button. ctrl+a selects what a field already holds, so the typing
        // replaces it; without it a second call, as in WrongPasswordStaysOnThePage, would append
        // to the first text. ASSERT here only returns from this helper.
        ASSERT_TRUE(m_display.xdotool({ QStringLiteral("mousemove"), QStringLiteral("--window"), m_window,
                                        QStringLiteral("185"), QStringLiteral("105"), QStringLiteral("click"),
                                        QStringLiteral("1") }));
        ASSERT_TRUE(m_display.xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+a") }));
        ASSERT_TRUE(
            m_display.xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), account }));
        ASSERT_TRUE(m_display.xdotool({ QStringLiteral("mousemove"), QStringLiteral("--window"), m_window,
                                        QStringLiteral("185"), QStringLiteral("157"), QStringLiteral("click"),
                                        QStringLiteral("1") }));
        ASSERT_TRUE(m_display.xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+a") }));
        ASSERT_TRUE(
            m_display.xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), password }));
        ASSERT_TRUE(m_display.xdotool({ QStringLiteral("mousemove"), QStringLiteral("--window"), m_window,
                                        QStringLiteral("185"), QStringLiteral("270"), QStringLiteral("click"),
                                        QStringLiteral("1") }));
    }

    // Called before startShell so the shell finds the file on start; the QFile destructor closes
    // and flushes it.
    void writeFile(const QString& name, const QByteArray& content)
    {
        QFile f(m_staged.file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    // A missing or unreadable file gives an empty array, so the contains checks fail instead of
    // the test breaking.
    QByteArray readFile(const QString& name)
    {
        QFile f(m_staged.file(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Members are destroyed in reverse order, so the page controller and the service go before the
    // display and the staged programs.
    StagedPrograms m_staged;
    VirtualDisplay m_display;
    std::unique_ptr<DevServiceProcess> m_service;
    std::unique_ptr<testsupport::PageControl> m_pages;
    std::optional<testsupport::PageCall> m_bind;
    QString m_window;
};

TEST_F(LoginTest, LoginSucceedsAndStartUpGoesOn)
{
    startShell();
    // mkpath also succeeds when the folder already exists, so repeated runs overwrite the same
    // screenshot.
    const QString shots = QStringLiteral(KAVREN_BINARY_DIR "/screenshots");
    QDir().mkpath(shots);
    EXPECT_TRUE(m_display.screenshot(m_window, shots + QStringLiteral("/login-window.png")));

    typeLogin(kPhone, kPassword);
    EXPECT_FALSE(m_staged.trace().waitFor({ "logged-in", kPhone.toStdString() }, 30000).empty());
    EXPECT_FALSE(m_staged.trace().waitFor({ "kavrenbox", "initialised" }, 30000).empty());
    // The service must log the account with operation 1, and the saved account must reach
    // UserInfo.json; an empty prompt list means no dialog was raised on the way.
    EXPECT_FALSE(m_service->waitForLog({ QStringLiteral("login 13800000001 operation=1 accepted") }, 5000).isEmpty());
    EXPECT_TRUE(readFile(QStringLiteral("UserInfo.json")).contains("\"account\":\"13800000001\""));
    EXPECT_TRUE(m_staged.prompts().all().empty());
}

TEST_F(LoginTest, WrongPasswordStaysOnThePage)
{
    startShell();
    typeLogin(kPhone, QStringLiteral("wrong"));
    // The refusal shows up in the service log as a login-api line, i.e. the page's own call,
    // before the shell takes any step.
    EXPECT_FALSE(m_service->waitForLog({ QStringLiteral("login-api 13800000001 refused") }, 20000).isEmpty());
    // The user corrects the password on the same page: exactly one login step, the right one.
    typeLogin(kPhone, kPassword);
    EXPECT_FALSE(m_staged.trace().waitFor({ "logged-in", kPhone.toStdString() }, 30000).empty());
    // The leading space makes " login-step" match only that trace word; a count of 1 shows the
    // refused attempt never turned into a shell login step.
    int steps = 0;
    for (const std::string& line : m_staged.trace().lines())
        steps += line.find(" login-step") != std::string::npos ? 1 : 0;
    EXPECT_EQ(steps, 1) << "the refused password must not have reached the shell";
}

TEST_F(LoginTest, TheLoginPageCanEndTheProgram)
{
    QProcess* shell = startShell();
    // End the main dialog as if cancelled, asked by the login page before any login.
    const qint64 id = m_pages->run(QStringLiteral("Account/Login"), QStringLiteral("CB_CustomFunction(1, 5)"), 15000);
    ASSERT_NE(id, 0);
    ASSERT_TRUE(shell->waitForFinished(15000)) << "the shell must end";
    EXPECT_EQ(shell->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(shell->exitCode(), 0);
    EXPECT_TRUE(m_staged.trace().contains({ "end-main-dialog" }));
    EXPECT_FALSE(m_staged.trace().contains({ "initialised" }));
}

TEST_F(LoginTest, RefusedLoginForcedWithOperationTwo)
{
    // A count of 1 refuses only the next plain login, so the forced retry afterwards, seen in the
    // log as Operation 2, is accepted.
    m_service->post(QStringLiteral("control/session/refuse-next"), "{\"count\":1}");
    startShell();
    typeLogin(kPhone, kPassword);
    auto prompt = m_staged.prompts().next(30000);
    ASSERT_TRUE(prompt);
    EXPECT_TRUE(prompt->has("\"kind\":\"CLogWndHad\"")) << prompt->json;
    // The expected text holds quotes, which appear backslash-escaped inside the prompt's JSON,
    // hence the escaped backslash and quote in the literal.
    EXPECT_TRUE(prompt->has("点击\\\"确定\\\"强制登录工具箱")) << prompt->json;
    m_staged.prompts().answer(*prompt, "ok");
    EXPECT_FALSE(m_staged.trace().waitFor({ "forced-login-sent" }, 10000).empty());
    EXPECT_FALSE(m_staged.trace().waitFor({ "kavrenbox", "initialised" }, 30000).empty());
    EXPECT_FALSE(m_service->waitForLog({ QStringLiteral("\"Operation\":2") }, 10000).isEmpty());
}

TEST_F(LoginTest, RefusedLoginDeclinedEndsTheProcess)
{
    // Same refusal as above, but cancelling the prompt must end the shell with code 0 before it
    // reaches initialised.
    m_service->post(QStringLiteral("control/session/refuse-next"), "{\"count\":1}");
    QProcess* shell = startShell();
    typeLogin(kPhone, kPassword);
    auto prompt = m_staged.prompts().next(30000);
    ASSERT_TRUE(prompt);
    m_staged.prompts().answer(*prompt, "cancel");
    ASSERT_TRUE(shell->waitForFinished(15000));
    EXPECT_EQ(shell->exitCode(), 0);
    EXPECT_FALSE(m_staged.trace().contains({ "initialised" }));
}

TEST_F(LoginTest, PageAsksBeforeForcingAnAccountOnlineElsewhere)
{
    // Another place holds a session for the account.
    session::Connection elsewhere;
    // A second session for the same phone, logged in over the service's session port; waiting for
    // the service's answer ensures it is registered before the shell starts.
    ASSERT_EQ(elsewhere.connectTo(QStringLiteral("127.0.0.1"), static_cast<quint16>(m_service->sessionPort()), 3000),
              session::Connection::ConnectResult::Connected);
    session::CurrentUser other;
    other.phone = kPhone;
    other.vipLevel = QStringLiteral("1");
    ASSERT_TRUE(elsewhere.sendCommand(session::BuildLoginCommand(
        session::SessionRecord::forLogin(1, kPhone, QStringLiteral("00-00-00-00-00-01")), other)));
    QByteArray answer;
    ASSERT_EQ(elsewhere.receive(&answer, 5000), session::Connection::ReceiveStatus::Command);

    startShell();
    typeLogin(kPhone, kPassword);
    auto question = m_staged.prompts().next(30000);
    ASSERT_TRUE(question);
    EXPECT_TRUE(question->has("\"kind\":\"CNoticeTwoSelect\"")) << question->json;
    EXPECT_TRUE(question->has("账号已登陆，是否强制登陆!")) << question->json;
    m_staged.prompts().answer(*question, "ok");
    // The service refuses the plain login of an online account: the shell offers to force it.
    auto refused = m_staged.prompts().next(30000);
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->has("\"kind\":\"CLogWndHad\"")) << refused->json;
    m_staged.prompts().answer(*refused, "ok");
    EXPECT_FALSE(m_staged.trace().waitFor({ "kavrenbox", "initialised" }, 30000).empty());
    // The other place is told it has been displaced.
    QByteArray notice;
    ASSERT_EQ(elsewhere.receive(&notice, 10000), session::Connection::ReceiveStatus::Command);
    // The displaced session receives a command carrying Operation 3.
    EXPECT_TRUE(notice.contains("\"Operation\":3")) << notice.toStdString();
}

TEST_F(LoginTest, ClosedSessionPortGivesLoginError)
{
    // Nothing listens on that port, so the connect is refused at once; the shell must report a
    // failed read rather than a connect timeout and keep running for another try.
    m_staged.environment().insert(QStringLiteral("KAVREN_SESSION_PORT"), QString::number(testsupport::closedPort()));
    QProcess* shell = startShell();
    typeLogin(kPhone, kPassword);
    EXPECT_FALSE(m_staged.trace().waitFor({ "login-read-failed" }, 30000).empty());
    EXPECT_FALSE(m_staged.trace().contains({ "login-connect-timeout" }));
    EXPECT_EQ(shell->state(), QProcess::Running) << "the window stays for another try";
}

TEST_F(LoginTest, HangingConnectGivesErrorTipAfterFourSeconds)
{
    // Port 0 lets the listener pick a free port; with its backlog filled, further connects hang
    // instead of being accepted, which is what drives the connect timeout.
    testsupport::BareListener listener(0);
    ASSERT_TRUE(listener.fillBacklog());
    m_staged.environment().insert(QStringLiteral("KAVREN_SESSION_PORT"), QString::number(listener.port()));
    startShell();
    typeLogin(kPhone, kPassword);
    ASSERT_FALSE(m_staged.trace().waitFor({ "login-step" }, 30000).empty());
    // Timing starts at the login step, so page and typing delays are excluded; the 3 to 7 s window
    // brackets the expected four seconds.
    const auto start = now();
    EXPECT_FALSE(m_staged.trace().waitFor({ "login-connect-timeout" }, 15000).empty());
    const double waited = secondsSince(start);
    EXPECT_GT(waited, 3.0);
    EXPECT_LT(waited, 7.0);
}

TEST_F(LoginTest, ServiceThatNeverAnswersGivesLoginErrorAfterFifteenSeconds)
{
    // The service accepts the connection but never answers, so only the read timeout can end the
    // attempt; 13.5 to 19 s brackets fifteen.
    m_service->post(QStringLiteral("control/session/stall"), "{\"stall\":true}");
    startShell();
    typeLogin(kPhone, kPassword);
    ASSERT_FALSE(m_staged.trace().waitFor({ "login-step" }, 30000).empty());
    const auto start = now();
    EXPECT_FALSE(m_staged.trace().waitFor({ "login-read-failed" }, 30000).empty());
    const double waited = secondsSince(start);
    EXPECT_GT(waited, 13.5);
    EXPECT_LT(waited, 19.0);
}

TEST_F(LoginTest, SavedAccountLogsInAutomatically)
{
    // No typeLogin: the saved account alone must lead to logged-in and initialised.
    writeFile(QStringLiteral("UserInfo.json"), testsupport::ShellSession::kAutoLoginAccount);
    startShell();
    EXPECT_FALSE(m_staged.trace().waitFor({ "logged-in", kPhone.toStdString() }, 30000).empty());
    EXPECT_FALSE(m_staged.trace().waitFor({ "kavrenbox", "initialised" }, 30000).empty());
}

TEST_F(LoginTest, LogOutSettingStopsAutomaticLoginOnce)
{
    writeFile(QStringLiteral("UserInfo.json"), testsupport::ShellSession::kAutoLoginAccount);
    // After start the file must hold LogOut=0, so the flag stops only this one automatic login.
    writeFile(QStringLiteral("UserInfo.ini"), "[LogOut]\nLogOut=1\n");
    startShell();
    EXPECT_TRUE(m_staged.trace().contains({ "login-window", "logged-out=1" }));
    // The page has decided on its accounts: no automatic login was started.
    ASSERT_TRUE(m_bind);
    EXPECT_EQ(m_bind->answer, QJsonValue(false)) << "no automatic login after a logout";
    EXPECT_FALSE(m_staged.trace().contains({ "login-step" }));
    EXPECT_TRUE(readFile(QStringLiteral("UserInfo.ini")).contains("LogOut=0")) << "only once";
}

TEST_F(LoginTest, DisplacedUserComesBackThroughTheRestarter)
{
    // The autostart invitation, declined before: it would otherwise open its question inside
    // the displaced question's modal loop when the displacement comes early, and that question
    // stays unanswered.
    writeFile(QStringLiteral("UserInfo.ini"), "[SystemSet]\nCancelRemind=1\n");
    startShell();
    typeLogin(kPhone, kPassword);
    ASSERT_FALSE(m_staged.trace().waitFor({ "kavrenbox", "initialised" }, 30000).empty());
    m_service->post(QStringLiteral("control/session/displace"), "{\"phone\":\"13800000001\"}");
    auto prompt = m_staged.prompts().next(30000);
    ASSERT_TRUE(prompt);
    EXPECT_TRUE(prompt->has("\"kind\":\"CLogWndHad\"")) << prompt->json;
    EXPECT_TRUE(prompt->has("点击\\\"确定\\\"输入密码重新登录")) << prompt->json;
    m_staged.prompts().answer(*prompt, "ok");
    EXPECT_FALSE(m_staged.trace().waitFor({ "logout-shell" }, 10000).empty());
    EXPECT_FALSE(m_staged.trace().waitFor({ "kavren-relogin", "relogin-start" }, 20000).empty());
    EXPECT_FALSE(m_staged.trace().waitFor({ "kavrenup", "start-shell" }, 20000).empty());
    EXPECT_FALSE(m_staged.trace().waitFor({ "login-window", "logged-out=1" }, 60000).empty())
        << "the login window comes back and does not log in by itself";
}

// The send control carries raw bytes as hex text inside its JSON body.
QString hexOf(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

TEST_F(LoginTest, HostileSessionPeerNeitherEndsNorFloodsTheShell)
{
    // The user has declined the autostart question: no other question stands in front.
    writeFile(QStringLiteral("UserInfo.ini"), "[SystemSet]\nCancelRemind=1\n");
    startShell();
    typeLogin(kPhone, kPassword);
    ASSERT_FALSE(m_staged.trace().waitFor({ "kavrenbox", "initialised" }, 30000).empty());

    // Nested 1,100 and 5,000 levels deep (as deep as a frame holds), a frame that would hold
    // 100,000 levels (beyond the frame limit), then ten thousand commands with a member of the
    // wrong type, all in one write; a valid push after them.
    QByteArray wire;
    // Each depth becomes one complete frame of nested empty arrays, e.g. 1,100 brackets open then
    // 1,100 close.
    for (int depth : { 1100, 5000 }) {
        wire += session::Frame::encode(QByteArray("{\"CommandType\":4,\"MessageList\":") + QByteArray(depth, '[')
                                       + QByteArray(depth, ']') + QByteArray("}\n"));
    }
    // CommandType is the string "4" instead of a number; 10,000 copies follow in the same write.
    const QByteArray bad = session::Frame::encode("{\"CommandType\":\"4\",\"MessageList\":[]}\n");
    for (int i = 0; i < 10000; ++i)
        wire += bad;
    const QByteArray sent
        = m_service->post(QStringLiteral("control/session/send"),
                          QStringLiteral("{\"phone\":\"%1\",\"hex\":\"%2\"}").arg(kPhone, hexOf(wire)).toUtf8());
    // The service answers with a sent count; 1 means the whole buffer reached the shell's session.
    ASSERT_TRUE(sent.contains("\"sent\":1")) << sent.toStdString();
    m_service->post(
        QStringLiteral("control/session/push"),
        QStringLiteral("{\"phone\":\"%1\",\"messages\":[{\"Title\":\"after-the-flood\"}]}").arg(kPhone).toUtf8());
    // The push arrives while the one notice is still on screen. The session handles commands in
    // order, so once the push is through, every bad command before it has been handled: one
    // notice for all of them.
    EXPECT_FALSE(m_staged.trace().waitFor({ "push-messages", "after-the-flood" }, 15000).empty());
    auto notice = m_staged.prompts().next(10000);
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->has("发送数据失败，请检查网络连接是否正常.")) << notice->json;
    // Counts the shell's own notice traces across the whole run, so a second notice at any point
    // fails the check.
    std::size_t notices = 0;
    for (const std::string& line : m_staged.trace().lines())
        notices += line.find("bad-member-notice") != std::string::npos;
    EXPECT_EQ(notices, 1u) << "one notice at a time, not one per command";
    m_staged.prompts().answer(*notice, "ok");

    // A frame that cannot be: the connection is dropped and the shell logs in again by itself.
    QByteArray impossible(4, '\0');
    // Only the 4-byte length header is sent, with no body; the shell must drop the connection and
    // log in again, seen in the service log as operation 4.
    session::Frame::writeLength(impossible.data(), 200004);
    m_service->post(QStringLiteral("control/session/send"),
                    QStringLiteral("{\"phone\":\"%1\",\"hex\":\"%2\"}").arg(kPhone, hexOf(impossible)).toUtf8());
    EXPECT_FALSE(m_service->waitForLog({ QStringLiteral("login 13800000001 operation=4") }, 15000).isEmpty());
    m_service->post(
        QStringLiteral("control/session/push"),
        QStringLiteral("{\"phone\":\"%1\",\"messages\":[{\"Title\":\"after-reconnect\"}]}").arg(kPhone).toUtf8());
    // A push after the reconnect proves the new session works; the absence of a last-chance trace
    // shows the last-chance handler never ran.
    EXPECT_FALSE(m_staged.trace().waitFor({ "push-messages", "after-reconnect" }, 15000).empty());
    EXPECT_FALSE(m_staged.trace().contains({ "last-chance" }));
}

TEST_F(LoginTest, DeeplyNestedSavedAccountsStillShowTheLoginWindow)
{
    // 100,000 nested arrays in the saved accounts; the shell must still show the login window,
    // keep running and raise no prompt.
    writeFile(QStringLiteral("UserInfo.json"),
              QByteArray("{\"userinfolist\":") + QByteArray(100000, '[') + QByteArray(100000, ']') + "}");
    QProcess* shell = startShell();
    EXPECT_FALSE(m_window.isEmpty());
    EXPECT_EQ(shell->state(), QProcess::Running);
    EXPECT_FALSE(m_staged.trace().contains({ "last-chance" }));
    EXPECT_TRUE(m_staged.prompts().all().empty());
}

} // namespace

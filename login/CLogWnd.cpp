/*
 * onInitDialog builds the window, then the embedded page drives everything else. onPageLoaded
 * hands the saved accounts to the first login page. loginStep, called from the page, saves the
 * account, connects through a ConnectWorker while the windows stay live, and reads the first
 * answer. loginAnswer acts on that answer and may send a forced login over the same connection, so
 * the worker must be stored before it runs. The page learns outcomes only through runScript. The
 * worker kept after a successful step stays until takeConnection hands its connection on.
 */
#include "login/CLogWnd.h"

#include "account/CacheClearMarker.h"
#include "account/UserInfoReader.h"
#include "browser/BrowserRuntime.h"
#include "browser/ClientHandler.h"
#include "browser/KavrenView.h"
#include "browser/PageCalls.h"
#include "login/CLogWndHad.h"
#include "login/LoginHost.h"
#include "platform/LiveWait.h"
#include "platform/MacAddress.h"
#include "platform/ServiceConfig.h"
#include "platform/Trace.h"
#include "platform/gui/DpiScale.h"
#include "platform/gui/Prompts.h"
#include "session/BuildLoginCommand.h"
#include "session/ConnectWorker.h"
#include "session/Connection.h"
#include "session/CurrentUser.h"
#include "session/Protocol.h"
#include "session/ReadResult.h"
#include "widgets/CNoticeDialogModel.h"
#include "widgets/CTraButton.h"
#include "widgets/LoadPngImage.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QSystemTrayIcon>

namespace login {

namespace {

const QColor kFrameColour(161, 161, 161);

} // namespace

// The dpiScale given here sizes things only until onInitDialog replaces it with a freshly computed
// scale.
CLogWnd::CLogWnd(LoginHost& host, session::CurrentUser& user, const QString& dataDir,
                 std::shared_ptr<platform::PasswordVault> passwords, double dpiScale, QWidget* parent)
    : widgets::SkinnedDialog(parent)
    , m_host(host)
    , m_user(user)
    , m_dataDir(dataDir)
    , m_scale(dpiScale)
    , m_accounts(dataDir + QStringLiteral("/UserInfo.json"), std::move(passwords))
    , m_settings(dataDir)
{
}

CLogWnd::~CLogWnd()
{
    removeTrayIcon();
}

// Scales a design size in pixels by m_scale through DpiScale; all geometry in this window goes
// through it, so the layout grows with the display.
int CLogWnd::px(int pixels) const
{
    return platform::DpiScale::scaled(pixels, m_scale);
}

void CLogWnd::onInitDialog()
{
    setWindowTitle(QStringLiteral("Kavren工具箱登录页面"));
    setWindowIcon(QApplication::windowIcon());

    // The accounts first, then the cache marker: the browser must not have opened the cache yet.
    m_accounts.load();
    account::CacheClearMarker::consume(m_dataDir + QStringLiteral("/clrCache.txt"),
                                       m_dataDir + QStringLiteral("/cache"));

    // Recomputed here and used by every px call after it, including the resize just below; at
    // scale 1 the window is 373 by 408.
    m_scale = platform::DpiScale::compute();
    resize(px(373), px(408));

    // The runtime is created on its first call, so this must stay after the cache marker was
    // consumed above.
    browser::BrowserRuntime& runtime = m_host.browserRuntime();
    m_handler = new browser::ClientHandler(runtime, this);
    // The browser fills the window below the 60-pixel header, one pixel in from the left: at scale
    // 1 it starts at (1, 60) and is 370 wide and 346 high.
    const QRect browserRect(1, px(60), px(371) - 1, px(406) - px(60));
    m_handler->createBrowser(this, browserRect,
                             platform::ServiceConfig::pageUrl(QLatin1String(platform::pages::kLogin)));

    widgets::LoadPngImage(m_header, 149);

    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_tray = new QSystemTrayIcon(QApplication::windowIcon(), this);
        m_tray->setToolTip(QStringLiteral("Kavren工具箱"));
        m_tray->show();
    }

    // The LogOut setting is read once and cleared at once, so it marks only this start; its "1" or
    // "0" later goes to the page with the accounts.
    m_loggedOut = m_settings.logOut() ? QStringLiteral("1") : QStringLiteral("0");
    m_settings.setLogOut(false);

    QPainterPath rounded;
    // The corner radius is the scale itself, e.g. 1.5 pixels at scale 1.5, and the mask follows a
    // polygon approximating the rounded rectangle.
    rounded.addRoundedRect(QRectF(rect()), m_scale, m_scale);
    setMask(QRegion(rounded.toFillPolygon().toPolygon()));

    m_close = new widgets::CTraButton(this);
    // Close sits 30 scaled pixels from the right edge and minimise 20 further left: at width 373
    // and scale 1 they start at x 343 and 323.
    m_close->setGeometry(width() - px(30), px(10), px(11), px(15));
    m_close->LoadStateImages(155, 11);
    m_close->setObjectName(QStringLiteral("closeButton"));
    m_close->setAccessibleName(QStringLiteral("关闭"));
    // exitShell never returns, so the destructor would not run; the icon is removed here first.
    connect(m_close, &QAbstractButton::clicked, this, [this] {
        removeTrayIcon();
        m_host.exitShell();
    });
    m_minimise = new widgets::CTraButton(this);
    m_minimise->setGeometry(width() - px(50), px(10), px(11), px(15));
    m_minimise->LoadStateImages(156, 11);
    m_minimise->setObjectName(QStringLiteral("minimiseButton"));
    m_minimise->setAccessibleName(QStringLiteral("最小"));
    connect(m_minimise, &QAbstractButton::clicked, this, &QWidget::showMinimized);

    m_notice = new widgets::CNoticeDialogModel(this);
    platform::Trace::event(QStringLiteral("login-window"), QStringLiteral("logged-out=") + m_loggedOut);
}

void CLogWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = width();
    // The surface is painted first so the header image lands on top; a header that failed to load
    // leaves the surface showing.
    paintSurface(painter, px(60), px(2), kFrameColour);
    if (!m_header.isNull())
        painter.drawImage(QRect(0, 0, w, px(60)), m_header);
}

void CLogWnd::onPageLoaded(const QString& url)
{
    // m_bound lets the accounts go only to the first page whose address contains /Account/Login;
    // later loads and reloads are ignored.
    if (m_bound || !url.contains(QLatin1String("/Account/Login")))
        return;
    m_bound = true;
    const QByteArray json = account::SavedAccountStore::bindJson(m_accounts.accounts(), m_loggedOut);
    runScript(browser::PageCalls::bind(QString::fromUtf8(json)));
}

void CLogWnd::runScript(const QString& script)
{
    // m_handler is a guarded pointer: before onInitDialog, or once the handler is destroyed, it is
    // null and the script is dropped.
    if (m_handler)
        m_handler->executeScript(script);
}

void CLogWnd::removeTrayIcon()
{
    if (m_tray) {
        m_tray->hide();
        delete m_tray;
        m_tray = nullptr;
    }
}

void CLogWnd::setKeepAndAutoLogin()
{
    m_keepPassword = QStringLiteral("1");
    m_autoLogin = QStringLiteral("1");
}

void CLogWnd::removeAccount(const QString& account)
{
    m_accounts.remove(account);
}

bool CLogWnd::saveAccounts() const
{
    return m_accounts.save(m_user, m_keepPassword, m_autoLogin);
}

std::unique_ptr<session::Connection> CLogWnd::takeConnection()
{
    // Null when no login step has succeeded or the connection was already taken; the worker is
    // released, so a second call also answers null.
    if (!m_worker)
        return nullptr;
    std::unique_ptr<session::Connection> connection = m_worker->takeConnection();
    m_worker.reset();
    return connection;
}

void CLogWnd::loginStep(const QString& userInfoJson, int keepPassword, int autoLogin)
{
    // The page waits in its call; a second call cannot come from it, but guard anyway.
    if (m_inLoginStep || m_loggedIn)
        return;
    m_inLoginStep = true;
    platform::Trace::event(QStringLiteral("login-step"));

    // Only exactly 1 counts as yes: 0, 2 or -1 all become "0".
    m_keepPassword = keepPassword == 1 ? QStringLiteral("1") : QStringLiteral("0");
    m_autoLogin = autoLogin == 1 ? QStringLiteral("1") : QStringLiteral("0");
    account::UserInfoReader::read(userInfoJson.toUtf8(), m_user);
    const QString mac = platform::MacAddress::text();
    // Remembered before the connection is tried, so the account is kept even if this login fails.
    saveAccounts();
    m_settings.setMip(mac);
    removeTrayIcon();

    // A new attempt: the previous one's connection (if any) goes with its worker.
    m_worker.reset();
    m_record = session::SessionRecord::forLogin(session::protocol::kNormalLogin, m_user.phone, mac);
    std::shared_ptr<session::ConnectWorker> worker = session::ConnectWorker::start(
        m_host.serviceAddress(), m_host.sessionPort(), session::BuildLoginCommand(m_record, m_user));

    bool connected = false;
    // LiveWait keeps the windows responding while the worker waits up to kLoginConnectWaitMs for
    // the connection.
    platform::LiveWait::run([&] { connected = worker->wait(session::protocol::kLoginConnectWaitMs); });
    if (!connected) {
        // The worker is abandoned and m_inLoginStep cleared so the page may call Login again;
        // m_worker is still empty from the reset above.
        worker->abandon();
        platform::Trace::event(QStringLiteral("login-connect-timeout"));
        runScript(browser::PageCalls::errorTip(QString::fromUtf8(kConnectFailedMessage)));
        m_loggedIn = false;
        m_inLoginStep = false;
        return;
    }

    QByteArray answer;
    int read = -1;
    platform::LiveWait::run([&] { read = worker->readLoginAnswer(&answer, session::protocol::kLoginAnswerWaitMs); });
    // A negative count is a failed read; zero skips loginAnswer but still leads to a completed
    // login below.
    if (read < 0) {
        worker->abandon();
        platform::Trace::event(QStringLiteral("login-read-failed"));
        runScript(browser::PageCalls::loginError());
        m_loggedIn = false;
        m_inLoginStep = false;
        return;
    }
    // Stored before loginAnswer, which sends a forced login through m_worker's connection.
    m_worker = worker;
    if (read > 0)
        loginAnswer(answer);

    m_loggedIn = true;
    m_inLoginStep = false;
    platform::Trace::event(QStringLiteral("logged-in"), m_user.phone);
    reject(); // the main window looks only at loggedIn()
}

void CLogWnd::loginAnswer(const QByteArray& payload)
{
    // A BadMember read only shows the notice; the checks below still run on whatever the record
    // then holds.
    if (m_record.copyFrom(payload) == session::ReadResult::BadMember) {
        m_notice->setText(QStringLiteral("解析数据失败，请检查网络连接是否正常."));
        m_notice->DoModal();
    }

    if (m_record.operation == session::protocol::kLoggedInElsewhere) {
        const QString choice = platform::Prompts::messageBox(
            this, QStringLiteral("Kavren工具箱"),
            QStringLiteral("账号已在另一地点登录，点击\"确定\"输入密码重新登录！\r\n点击\"取消\"放弃本次登录。"),
            platform::Prompts::Buttons::OkCancel);
        // Only "ok" hides the window; either way no forced login is sent, and loginStep still ends
        // as logged in.
        if (choice == QLatin1String("ok"))
            hide();
        return;
    }
    if (m_record.loginResult == 0) {
        CLogWndHad question(this);
        question.setLines(QStringLiteral("账号已在另一地点登录"), QStringLiteral("点击\"确定\"强制登录工具箱"),
                          QStringLiteral("点击\"取消\"放弃本次登录"));
        question.DoModal();
        // exitShell never returns, so everything after this runs only when the user chose "ok".
        if (question.resultText() != QLatin1String("ok")) {
            platform::Trace::event(QStringLiteral("forced-login-declined"));
            m_host.exitShell();
        }
        // The same record and user are rebuilt into a login command with the forced operation;
        // without a connection nothing is sent.
        m_record.operation = session::protocol::kForcedLogin;
        if (session::Connection* connection = m_worker->connection())
            connection->sendCommand(session::BuildLoginCommand(m_record, m_user));
        platform::Trace::event(QStringLiteral("forced-login-sent"));
    }
}

} // namespace login

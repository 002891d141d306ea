/*
 * Runs the shell's main window from start-up to process end. The constructor links the parts that
 * exist from the start: exit, notices, tray, child windows, news and menus. It passes them getters
 * for things that onInitDialog creates only later, such as the session events, app library, user
 * panel and scale. onInitDialog then performs the ordered start-up, and runModal runs the window's
 * own event loop until endMainDialog rejects it. Visibility rests on three values: m_isShown,
 * which is cleared while the window lives in the tray; m_initialised, which is set as the last
 * start-up step; and m_isMaximised, which picks the layout and turns window dragging off.
 */
#include "shell/CPelmoraDlg.h"

#include "account/UserSettings.h"
#include "applib/AppLibrary.h"
#include "browser/BrowserRuntime.h"
#include "browser/PopupRouter.h"
#include "login/CLogWnd.h"
#include "platform/DataDir.h"
#include "platform/ExeDir.h"
#include "platform/HostLookup.h"
#include "platform/MessageIds.h"
#include "platform/MessageMap.h"
#include "platform/Process.h"
#include "platform/ServiceConfig.h"
#include "platform/SingleInstance.h"
#include "platform/Trace.h"
#include "platform/gui/DpiScale.h"
#include "platform/gui/Prompts.h"
#include "session/Connection.h"
#include "session/ReceiveLoop.h"
#include "shell/CatalogueHost.h"
#include "shell/ChildWindows.h"
#include "shell/MainLayout.h"
#include "shell/MainSessionEvents.h"
#include "shell/MainWindowMessages.h"
#include "shell/NewsPopups.h"
#include "shell/NoticeQueue.h"
#include "shell/ShellExit.h"
#include "shell/ShellMenus.h"
#include "shell/TimedPrompts.h"
#include "shell/TopBand.h"
#include "shell/TrayIcon.h"
#include "widgets/CNoticeDialogModel.h"
#include "widgets/DragHitTest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QTimer>

namespace shell {

namespace {

const QString kWindowTitle = QStringLiteral("Kavren工具箱");
const QString kOfflineText = QStringLiteral("连接Kavren工具箱服务器失败，请检查网络连接是否正常！");
const QString kTrayBalloon = QStringLiteral("亲，下次点击这里启动工具箱哦。");
const QColor kFrameColour(161, 161, 161);

} // namespace

// The initialiser list runs in declaration order, so m_messages exists before m_exit uses it and
// m_os is filled before m_tray reads its services.
CPelmoraDlg::CPelmoraDlg(platform::OsServices os, QWidget* parent)
    : widgets::SkinnedDialog(parent, Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint, Qt::Window)
    , m_os(std::move(os))
    , m_messages(new platform::MessageMap(this))
    , m_exit(std::make_unique<ShellExit>(m_messages))
    , m_notices(std::make_unique<NoticeQueue>(*new widgets::CNoticeDialogModel(this)))
    , m_tray(std::make_unique<TrayIcon>(*m_os.tray, *m_os.notifications, *m_os.clock))
{
    const QString dataDir = platform::DataDir::path();
    // Built in the body, after m_notices exists. The scale is passed as a getter because
    // m_dpiScale is still 1.0 here and onInitDialog sets it later.
    m_windows = std::make_unique<ChildWindows>(ChildWindows::Needs {
        [this]() -> browser::BrowserRuntime& { return browserRuntime(); }, this, m_messages, &m_pages,
        m_os.autostart.get(), dataDir, m_os.passwords, &m_sharedUser, m_notices.get(), [this] { return m_dpiScale; } });
    m_news = std::make_unique<NewsPopups>(NewsPopups::Needs { [this] { return m_sharedUser.get().phone; }, dataDir,
                                                              m_notices.get(), m_os.desktop.get(), m_os.clock.get(),
                                                              [this] { return m_dpiScale; } });
    // The menus take the exit, tray and child windows, so they are created after all three.
    m_menus = std::make_unique<ShellMenus>(ShellMenus::Needs { this, m_messages, m_exit.get(), m_tray.get(),
                                                               m_windows.get(), [this] { return userPanel(); },
                                                               [this] { showMainPanel(); } });

    connect(m_tray.get(), &TrayIcon::doubleClicked, this, &CPelmoraDlg::showMainPanel);
    connect(m_tray.get(), &TrayIcon::menuRequested, this, [this](const QPoint& at) {
        // The menu is owned only for the length of this handler and is freed when the handler
        // returns.
        std::unique_ptr<QMenu> menu(m_menus->buildTrayMenu());
        activateWindow();
        ShellMenus::runMenu(menu.get(), at);
    });
    m_exit->setRemoveTrayIcon([this] { m_tray->remove(); });

    // The session events and the app library are passed as getters because they stay null until
    // onInitDialog creates them. The user-panel removal checks m_band, which exists only after
    // createControls.
    MainWindowMessages::wire(*m_messages,
                             { this, *m_notices, *m_windows, *m_news, *m_exit, [this] { return m_sessionEvents.get(); },
                               [this] { return m_appLibrary.get(); }, [this] { onShowRequest(); },
                               [this] {
                                   if (m_band)
                                       m_band->removeUserPanel();
                               } });
}

CPelmoraDlg::~CPelmoraDlg() = default;

ShellParts CPelmoraDlg::parts()
{
    // The app library and user panel are passed as getters because parts() can be called before
    // login, while both are still null.
    return ShellParts { *this,
                        m_pages,
                        *m_windows,
                        *m_os.desktop,
                        *m_news,
                        [this] { return m_appLibrary.get(); },
                        [this] { return userPanel(); } };
}

CUserManagerMy* CPelmoraDlg::userPanel() const
{
    // Null until createControls has made the top band and the band has a user panel.
    return m_band ? m_band->userPanel() : nullptr;
}

int CPelmoraDlg::px(int pixels) const
{
    return platform::DpiScale::scaled(pixels, m_dpiScale);
}

bool CPelmoraDlg::onInitDialog()
{
    // Without the executable's folder there is nothing to run from.
    if (platform::ExeDir::path().isEmpty())
        platform::Process::endNow(0);

    // The service address, with the compiled-in fallback and no message.
    m_serviceAddress = platform::HostLookup::serviceAddress();
    platform::Trace::event(QStringLiteral("service-address"), m_serviceAddress);

    // Single instance: the running shell is asked to show itself, this one leaves. A lock that
    // cannot be made is no reason to stop: start-up goes on without it.
    m_instance = std::make_unique<platform::SingleInstance>(QStringLiteral("MyPelmoraMutex"));
    // Only a lock held by another instance stops start-up. Any other result from acquire carries
    // on.
    if (m_instance->acquire() == platform::SingleInstance::Result::HeldByOther) {
        m_instance->requestShow();
        platform::Prompts::messageBox(nullptr, kWindowTitle, QStringLiteral("工具箱已经运行"),
                                      platform::Prompts::Buttons::Ok, QMessageBox::Warning);
        platform::Process::endNow(0);
    }
    // A show request from a later start is posted through the message map, not handled directly.
    connect(m_instance.get(), &platform::SingleInstance::showRequested, this,
            [this] { m_messages->post(platform::msg::kShowMainWindow); });

    // Computed before anything scaled is built: the main window size, the login window and the
    // browser runtime all read m_dpiScale.
    m_dpiScale = platform::DpiScale::compute();
    platform::Trace::event(QStringLiteral("dpi-scale"), QString::number(m_dpiScale));
    setWindowIcon(QApplication::windowIcon());

    // Only the launcher starts the shell: it passes "/start".
    if (!platform::Process::commandLine().contains(QLatin1String("/start"))) {
        platform::Prompts::messageBox(this, QStringLiteral("提示"),
                                      QStringLiteral("该文件不支持打开，请点击\"kavrenup.exe\"启动打开Kavren工具箱"),
                                      platform::Prompts::Buttons::Ok);
        platform::Process::endNow(0);
    }

    // Set before the first show. setVisible blocks a show only when m_isShown is 0 after
    // initialisation.
    m_isShown = 1;
    setWindowTitle(kWindowTitle);
    m_normalSize = MainLayout::normalSize(m_dpiScale);
    resize(m_normalSize);
    platform::Trace::event(QStringLiteral("main-size"), QStringLiteral("%1x%2").arg(width()).arg(height()));

    // The login window; nothing else starts without a login.
    m_logWnd = std::make_unique<login::CLogWnd>(*this, m_user, platform::DataDir::path(), m_os.passwords, m_dpiScale);
    m_logWnd->onInitDialog();
    // The login window runs its own loop. endMainDialog can end it early by rejecting it after
    // setting m_endRequested.
    m_logWnd->exec();
    // The login page asked to end the main dialog: the application ends here.
    if (m_endRequested)
        return false;
    // exitShell does not return, so the rest of start-up runs only after a successful login.
    if (!m_logWnd->loggedIn())
        exitShell();
    m_logWnd->saveAccounts();

    // The session from now on: the login's connection and what its buffer still holds.
    startSession();

    // Messages that came with the login go to the news popup, once.
    if (m_user.hasPendingMessages)
        m_news->showLogin(m_user.pendingMessageList);
    // Cleared whether or not there were messages, so the login's messages reach the news popup
    // only once.
    m_user.hasPendingMessages = false;
    m_user.pendingMessageList.clear();

    createControls();
    // Needs m_band from createControls. The current-page getter is called later, once m_pages
    // exists.
    m_band->createUserPanel({ &m_sharedUser,
                              &m_pages,
                              [this] { return navigation().currentPage(); },
                              m_os.desktop.get(),
                              m_os.clock.get(),
                              platform::DataDir::path(),
                              platform::ExeDir::path(),
                              m_dpiScale,
                              {} });
    // The page buttons come from the band, so the pages are created after it. relayout then sizes
    // the band and the pages together at the normal size.
    m_pages.create(browserRuntime(), this, MainLayout::compute(m_normalSize, m_dpiScale), m_band->pageButtons());
    relayout(false);
    // The app library and its download queues, now that the catalogue page exists.
    m_catalogueHost = std::make_unique<CatalogueHost>(
        m_pages, *m_notices, [this] { return userPanel(); }, this);
    // The app library depends on the catalogue host, which depends on the pages created above.
    m_appLibrary = std::make_unique<applib::AppLibrary>(
        *m_catalogueHost,
        applib::AppServices { platform::DataDir::path(), *m_os.desktop, *m_os.processes, *m_os.runtime });
    m_tray->add(kTrayBalloon);
    // Accepting autostart: an unattended start needs the password kept and an automatic login.
    m_timedPrompts
        = std::make_unique<TimedPrompts>(*m_os.clock, *m_os.autostart, platform::DataDir::path(), *m_tray, [this] {
              m_logWnd->setKeepAndAutoLogin();
              m_logWnd->saveAccounts();
          });
    m_timedPrompts->start();

    // The window sits at the screen's top-left corner.
    move(0, 0);
    // Set last. Until now, onShowRequest ignores show requests and setVisible lets every show
    // through.
    m_initialised = true;
    platform::Trace::event(QStringLiteral("initialised"));
    return true;
}

void CPelmoraDlg::createControls()
{
    m_band = new TopBand(this);
    connect(m_band, &TopBand::pageClicked, this, [this](int page) { m_pages.pageButtonClicked(page); });
    connect(m_band, &TopBand::closeClicked, this, &CPelmoraDlg::closeToTray);
    connect(m_band, &TopBand::menuClicked, this, [this] {
        std::unique_ptr<QMenu> menu(m_menus->buildMainMenu());
        // Below the menu button, at its left edge.
        QAbstractButton* button = m_band->menuButton();
        ShellMenus::runMenu(menu.get(), button->mapToGlobal(QPoint(0, button->height())));
    });
    connect(m_band, &TopBand::maximiseClicked, this, &CPelmoraDlg::maximise);
    connect(m_band, &TopBand::restoreClicked, this, &CPelmoraDlg::restore);
    connect(m_band, &TopBand::minimiseClicked, this, &QWidget::showMinimized);

    // The window's surface moves it (not while maximised); a double click toggles maximised.
    dragHitTest()->setDoubleClickHandler([this] {
        if (m_isMaximised)
            restore();
        else
            maximise();
    });
}

void CPelmoraDlg::relayout(bool maximised)
{
    QSize size = m_normalSize;
    if (maximised) {
        // Uses the window's screen, or the primary screen if the window has none yet. If there is
        // no screen at all, the normal size is kept even when maximising.
        const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        if (screen) {
            const QRect work = screen->availableGeometry();
            size = work.size();
            // For example, a screen whose available area is 1920 × 1040 at (0, 0) moves the window
            // to (0, 0) and lays out the band and pages for 1920 × 1040. The normal case does not
            // move the window, which is why restore moves it first.
            move(work.topLeft());
        }
    }
    resize(size);
    const MainLayout l = MainLayout::compute(size, m_dpiScale);
    if (m_band)
        m_band->layOut(l);
    m_pages.layOut(l);
    platform::Trace::event(QStringLiteral("layout"),
                           (maximised ? QStringLiteral("maximised ") : QStringLiteral("normal ")) + l.describe(size));
    update();
}

void CPelmoraDlg::maximise()
{
    relayout(true);
    // The flag is set only after the layout, so the double-click handler sees the new state from
    // the next click on.
    m_isMaximised = true;
    m_band->setMaximised(true);
    dragHitTest()->setEnabled(false);
}

void CPelmoraDlg::restore()
{
    // The move comes first because relayout(false) resizes the window but never moves it.
    move(0, 0);
    relayout(false);
    m_isMaximised = false;
    m_band->setMaximised(false);
    dragHitTest()->setEnabled(true);
}

void CPelmoraDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // A band height of 100 scaled pixels, used both for the surface and for the top band's own
    // painting.
    const int band = px(100);
    paintSurface(painter, band, px(1), kFrameColour);
    if (m_band)
        m_band->paint(painter, width(), band);
}

void CPelmoraDlg::closeEvent(QCloseEvent* event)
{
    // The main window is never closed: it goes to the tray and the shell runs on.
    event->ignore();
    closeToTray();
}

void CPelmoraDlg::setVisible(bool visible)
{
    // While the window lives in the tray nothing shows it but the way back (showMainPanel).
    if (visible && !m_isShown && m_initialised)
        return;
    // A show is blocked only after initialisation with m_isShown at 0. Hiding always passes, and
    // so does any show during start-up.
    QDialog::setVisible(visible);
}

void CPelmoraDlg::showMainPanel()
{
    // Cleared state is reset before showNormal, or the setVisible guard would ignore the show.
    m_isShown = 1;
    showNormal();
    raise();
    activateWindow();
    platform::Trace::event(QStringLiteral("main-panel-shown"));
}

void CPelmoraDlg::closeToTray()
{
    if (m_tray->visible()) {
        m_tray->showBalloon(kTrayBalloon);
        // Cleared before hide, so nothing but showMainPanel can bring the window back. The
        // minimise branch leaves m_isShown at 1.
        m_isShown = 0;
        hide();
        platform::Trace::event(QStringLiteral("close-to-tray"), QStringLiteral("hidden"));
    } else {
        // No tray to come back from: the window only goes out of the way.
        showMinimized();
        platform::Trace::event(QStringLiteral("close-to-tray"), QStringLiteral("minimised"));
    }
}

int CPelmoraDlg::runModal()
{
    m_running = true;
    QEventLoop loop;
    // A plain event loop ended by finished is used instead of exec(). The window is only shown, so
    // other top-level windows keep taking input.
    connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
    show();
    const int result = loop.exec(QEventLoop::DialogExec);
    // Cleared after the loop, so endMainDialog rejects this dialog only while the loop is running.
    m_running = false;
    return result;
}

void CPelmoraDlg::startSession()
{
    // Set first, so the receive loop's user getter returns the logged-in user from its first call.
    m_sharedUser.set(m_user);
    m_sessionEvents = std::make_unique<MainSessionEvents>(*m_messages);
    // Takes over the login window's connection, together with the service address and port.
    m_receiveLoop = std::make_unique<session::ReceiveLoop>(
        m_logWnd->takeConnection(), m_serviceAddress, sessionPort(), [this] { return m_sharedUser.get(); },
        m_sessionEvents.get());
    m_receiveLoop->start();
    // ShellExit closes the connection through the receive loop only after the loop exists.
    m_exit->setCloseSession([this] { m_receiveLoop->closeConnection(); });
}

browser::BrowserRuntime& CPelmoraDlg::browserRuntime()
{
    // Created on first use, which may be the login window through LoginHost. Every later caller
    // then shares this same runtime, with its cache under the data folder.
    if (!m_runtime) {
        m_runtime = std::make_unique<browser::BrowserRuntime>(platform::DataDir::file(QStringLiteral("cache")),
                                                              m_commands, this, m_dpiScale);
    }
    return *m_runtime;
}

void CPelmoraDlg::exitShell()
{
    m_exit->exitShell();
}

quint16 CPelmoraDlg::sessionPort() const
{
    return platform::ServiceConfig::sessionPort();
}

void CPelmoraDlg::onPageLoaded(browser::ClientHandler*, const QString& url)
{
    platform::Trace::event(QStringLiteral("page-loaded"), url);
    PageNavigation& nav = navigation();
    const bool connected = m_os.network->isConnected();
    // Read before pageLoaded so the start page view is traced only on the load that first runs the
    // start switch.
    const bool switchedBefore = nav.startSwitchRan();
    const PageNavigation::Load load = nav.pageLoaded(url, connected);
    if (!connected)
        platform::Trace::event(QStringLiteral("offline"));
    if (!switchedBefore && nav.startSwitchRan())
        m_pages.traceView(QStringLiteral("startPage"));
    if (load == PageNavigation::Load::LoginPage && m_logWnd)
        m_logWnd->onPageLoaded(url);
    if (load == PageNavigation::Load::SettingsPage) {
        // Binds only a settings window that already exists. A page load never creates one.
        if (CSystemSetWnd* settings = m_windows->settingsIfMade())
            settings->bind();
    }
    if (!connected) {
        // A modal notice must not run inside the engine's load callback: it follows at once.
        QTimer::singleShot(0, this, [this] { m_notices->show(kOfflineText); });
    }
}

void CPelmoraDlg::onPopup(const QString& url)
{
    PageNavigation& nav = navigation();
    // A router is built for each popup. The overlay state is read through the navigation object at
    // the time of routing.
    const browser::PopupRouter router([&nav] { return nav.overlayOpen(); },
                                      [&nav](const QString& target) { nav.openOverlay(target); }, *m_os.desktop);
    router.route(url);
}

void CPelmoraDlg::endMainDialog()
{
    platform::Trace::event(QStringLiteral("end-main-dialog"), m_running ? QStringLiteral("running") : QString());
    // While the main loop is running, reject emits finished and ends runModal.
    if (m_running) {
        reject();
        return;
    }
    // During start-up the flag makes onInitDialog return false. Rejecting a visible login window
    // ends its exec() so that return can happen.
    m_endRequested = true;
    if (m_logWnd && m_logWnd->isVisible())
        m_logWnd->reject();
}

void CPelmoraDlg::onShowRequest()
{
    // A second start during login or start-up is only traced, so a half-built main window never
    // appears.
    if (!m_initialised) {
        platform::Trace::event(QStringLiteral("show-request"), QStringLiteral("ignored"));
        return;
    }
    platform::Trace::event(QStringLiteral("show-request"), QStringLiteral("shown"));
    showMainPanel();
}

} // namespace shell

#include "shell/CPelmoraDlg.h"

#include "account/UserSettings.h"
#include "applib/AppLibrary.h"
#include "browser/BrowserRuntime.h"
#include "browser/ClientHandler.h"
#include "browser/KavrenView.h"
#include "browser/PageCalls.h"
#include "browser/PopupRouter.h"
#include "login/CLogWnd.h"
#include "login/CLogWndHad.h"
#include "platform/AtomicFile.h"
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
#include "shell/AutostartSuggestion.h"
#include "shell/CCheckOnLine.h"
#include "shell/CDlgChild.h"
#include "shell/CMyPayChildWnd.h"
#include "shell/CMySysMoreNews.h"
#include "shell/CSystemSetWnd.h"
#include "shell/CatalogueHost.h"
#include "shell/MainLayout.h"
#include "shell/MainSessionEvents.h"
#include "shell/NoticeQueue.h"
#include "shell/Reminders.h"
#include "shell/ShellExit.h"
#include "shell/ShellScriptCommands.h"
#include "shell/TrayIcon.h"
#include "widgets/CNoticeDialogModel.h"
#include "widgets/CNoticeTwoSelect.h"
#include "widgets/CNoticeTwoSelect2.h"
#include "widgets/CTraButton.h"
#include "widgets/DragHitTest.h"
#include "widgets/LoadPngImage.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QUrl>

namespace shell {

namespace {

const QString kWindowTitle = QStringLiteral("Kavren工具箱");
const QString kOfflineText = QStringLiteral("连接Kavren工具箱服务器失败，请检查网络连接是否正常！");
const QColor kFrameColour(161, 161, 161);
constexpr int kBandPicture = 149;

// The page buttons: picture strip and caption, pages 1 to 5.
struct PageButton
{
    int picture;
    const char* caption;
    const char* name;
};
const std::array<PageButton, PageNavigation::kPageCount> kPageButtons = { {
    { 152, "电商软件", "page1Button" },
    { 151, "电商课程", "page2Button" },
    { 150, "电商服务", "page3Button" },
    { 181, "个人中心", "page4Button" },
    { 183, "微商软件", "page5Button" },
} };

} // namespace

CPelmoraDlg::CPelmoraDlg(platform::OsServices os, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint)
    , m_os(std::move(os))
    , m_messages(new platform::MessageMap(this))
    , m_exit(std::make_unique<ShellExit>(m_messages))
    , m_nav(*this)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_notice = new widgets::CNoticeDialogModel(this);
    m_notices = std::make_unique<NoticeQueue>(*m_notice);
    m_confirm = new widgets::CNoticeTwoSelect2(this);
    m_tray = std::make_unique<TrayIcon>(*m_os.tray, *m_os.notifications, *m_os.clock);
    connect(m_tray.get(), &TrayIcon::doubleClicked, this, &CPelmoraDlg::showMainPanel);
    connect(m_tray.get(), &TrayIcon::menuRequested, this, [this](const QPoint& at) {
        std::unique_ptr<QMenu> menu(buildTrayMenu());
        activateWindow();
        runMenu(menu.get(), at);
    });
    m_exit->setRemoveTrayIcon([this] { m_tray->remove(); });
    ShellScriptCommands::install(m_commands, *this);
    using namespace platform::msg;
    m_messages->on(kShowMainWindow, [this](quintptr, const QVariant&) {
        onShowRequest();
        return qintptr(0);
    });
    m_messages->on(kShutdownBrowser, [](quintptr, const QVariant&) {
        platform::Trace::event(QStringLiteral("shutdown-browser"));
        return qintptr(0);
    });
    m_messages->on(kSessionNotice, [](quintptr operation, const QVariant&) {
        platform::Trace::event(QStringLiteral("session-notice"), QString::number(operation));
        return qintptr(0);
    });
    m_messages->on(kSessionDisplaced, [this](quintptr, const QVariant&) {
        onDisplaced();
        return qintptr(0);
    });
    m_messages->on(kSessionBadMember, [this](quintptr, const QVariant&) {
        m_notices->show(QStringLiteral("发送数据失败，请检查网络连接是否正常."), [this] {
            if (m_sessionEvents)
                m_sessionEvents->badMemberNoticeClosed();
        });
        return qintptr(0);
    });
    m_messages->on(kPushMessages, [](quintptr, const QVariant& text) {
        platform::Trace::event(QStringLiteral("push-messages"), QString::fromUtf8(text.toByteArray()));
        return qintptr(0);
    });
    m_messages->on(kOpenOnlineDialog, [this](quintptr, const QVariant&) {
        openWebDialog();
        return qintptr(0);
    });
    m_messages->on(kOpenChildWindow, [this](quintptr, const QVariant&) {
        openChildWindow();
        return qintptr(0);
    });
    m_messages->on(kTerminateApps, [this](quintptr, const QVariant&) {
        platform::Trace::event(QStringLiteral("close-launched-apps"));
        if (m_appLibrary)
            m_appLibrary->launcher().CloseLaunchedApps();
        return qintptr(0);
    });
    m_messages->on(kStopAllDownloads, [this](quintptr, const QVariant&) {
        if (m_appLibrary)
            m_appLibrary->StopAllAppDownloads();
        return qintptr(0);
    });
}

CPelmoraDlg::~CPelmoraDlg() = default;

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
    if (m_instance->acquire() == platform::SingleInstance::Result::HeldByOther) {
        m_instance->requestShow();
        platform::Prompts::messageBox(nullptr, kWindowTitle, QStringLiteral("工具箱已经运行"),
                                      platform::Prompts::Buttons::Ok, QMessageBox::Warning);
        platform::Process::endNow(0);
    }
    connect(m_instance.get(), &platform::SingleInstance::showRequested, this,
            [this] { m_messages->post(platform::msg::kShowMainWindow); });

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

    m_isShown = 1;
    setWindowTitle(kWindowTitle);
    m_normalSize = MainLayout::normalSize(m_dpiScale);
    resize(m_normalSize);
    platform::Trace::event(QStringLiteral("main-size"), QStringLiteral("%1x%2").arg(width()).arg(height()));

    // The login window; nothing else starts without a login.
    m_logWnd = std::make_unique<login::CLogWnd>(*this, m_user, platform::DataDir::path(), m_dpiScale);
    m_logWnd->onInitDialog();
    m_logWnd->exec();
    // The login page asked to end the main dialog: the application ends here.
    if (m_endRequested)
        return false;
    if (!m_logWnd->loggedIn())
        exitShell();
    m_logWnd->saveAccounts();

    // The session from now on: the login's connection and what its buffer still holds.
    startSession();

    // Messages that came with the login go to the news popup.
    if (m_user.hasPendingMessages) {
        m_loginMessages = m_user.pendingMessageList;
        platform::Trace::event(QStringLiteral("login-messages"), QString::number(m_loginMessages.size()));
        m_user.hasPendingMessages = false;
        m_user.pendingMessageList.clear();
    }

    createControls();
    createBrowsers();
    relayout(false);
    m_nav.setInitialOverlayOwner(1);
    m_nav.setPagesReady();
    // The app library and its download queues, now that the catalogue page exists.
    m_catalogueHost = std::make_unique<CatalogueHost>(*this);
    m_appLibrary = std::make_unique<applib::AppLibrary>(
        *m_catalogueHost,
        applib::AppServices { platform::DataDir::path(), *m_os.desktop, *m_os.processes, *m_os.runtime });
    m_restoreButton->hide();
    startTimersAndTray();

    // The window sits at the screen's top-left corner.
    move(0, 0);
    m_initialised = true;
    platform::Trace::event(QStringLiteral("initialised"));
    return true;
}

QList<int> CPelmoraDlg::browserCreationOrder(int startPage)
{
    QList<int> order { 1, 2, 3, 4, 5 };
    if (startPage >= 1 && startPage < 5)
        order.move(startPage - 1, 0);
    return order;
}

void CPelmoraDlg::createControls()
{
    widgets::LoadPngImage(m_band, kBandPicture);
    for (int p = 1; p <= PageNavigation::kPageCount; ++p) {
        const PageButton& info = kPageButtons[p - 1];
        auto* button = new widgets::CTraButton(this);
        button->setObjectName(QString::fromLatin1(info.name));
        button->setAccessibleName(QString::fromUtf8(info.caption));
        button->setToolTip(QString::fromUtf8(info.caption));
        button->LoadStateImages(info.picture, 102);
        connect(button, &QAbstractButton::clicked, this, [this, p] {
            QElapsedTimer switching;
            switching.start();
            m_nav.switchPage(p, true);
            platform::Trace::event(QStringLiteral("page-switch"),
                                   QStringLiteral("%1 us").arg(switching.nsecsElapsed() / 1000));
            traceView(QStringLiteral("button%1").arg(p));
        });
        m_pageButtons[p - 1] = button;
    }
    const auto titleButton = [this](const char* name, const char* caption, int picture, int lookWidth) {
        auto* button = new widgets::CTraButton(this);
        button->setObjectName(QString::fromLatin1(name));
        button->setAccessibleName(QString::fromUtf8(caption));
        button->LoadStateImages(picture, lookWidth);
        return button;
    };
    m_closeButton = titleButton("closeButton", "关闭", 155, 11);
    m_maximiseButton = titleButton("maximiseButton", "最大", 159, 11);
    m_restoreButton = titleButton("restoreButton", "还原", 180, 12);
    m_minimiseButton = titleButton("minimiseButton", "最小", 156, 11);
    m_menuButton = titleButton("menuButton", "菜单", 157, 10);
    connect(m_closeButton, &QAbstractButton::clicked, this, &CPelmoraDlg::closeToTray);
    connect(m_menuButton, &QAbstractButton::clicked, this, [this] {
        std::unique_ptr<QMenu> menu(buildMainMenu());
        // Below the menu button, at its left edge.
        runMenu(menu.get(), m_menuButton->mapToGlobal(QPoint(0, m_menuButton->height())));
    });
    connect(m_maximiseButton, &QAbstractButton::clicked, this, &CPelmoraDlg::maximise);
    connect(m_restoreButton, &QAbstractButton::clicked, this, &CPelmoraDlg::restore);
    connect(m_minimiseButton, &QAbstractButton::clicked, this, &QWidget::showMinimized);

    // The window's surface moves it (not while maximised); a double click toggles maximised.
    m_drag = new widgets::DragHitTest(this);
    m_drag->setDoubleClickHandler([this] {
        if (m_isMaximised)
            restore();
        else
            maximise();
    });
}

void CPelmoraDlg::createBrowsers()
{
    browser::BrowserRuntime& runtime = browserRuntime();
    const MainLayout layout = MainLayout::compute(m_normalSize, m_dpiScale);

    // The hidden message page first, at the bottom of the stack.
    m_messageHandler = new browser::ClientHandler(runtime, this);
    if (browser::KavrenView* view = m_messageHandler->createBrowser(
            this, QRect(), platform::ServiceConfig::pageUrl(QLatin1String(platform::pages::kMessages)))) {
        view->hide();
        view->lower();
    }

    // The five pages, the start page's browser first (it starts loading first).
    for (int p = 1; p <= PageNavigation::kPageCount; ++p)
        m_pageHandlers[p - 1] = new browser::ClientHandler(runtime, this);
    QStringList order;
    for (int p : browserCreationOrder(m_nav.startPage())) {
        m_pageHandlers[p - 1]->createBrowser(this, layout.pages,
                                             platform::ServiceConfig::pageUrl(PageNavigation::pagePath(p)));
        m_pageHandlers[p - 1]->browserWindow()->setObjectName(QStringLiteral("page%1Browser").arg(p));
        order.append(QString::number(p));
    }
    platform::Trace::event(QStringLiteral("page-browsers"), order.join(QLatin1Char(',')));

    // The overlay, with its browser on no page yet.
    m_overlay = new CMyPayChildWnd(this);
    m_overlay->setGeometry(layout.overlay);
    connect(m_overlay, &CMyPayChildWnd::closeClicked, this, [this] {
        m_nav.closeOverlay(1);
        traceView(QStringLiteral("overlayClose"));
    });
    m_overlayHandler = new browser::ClientHandler(runtime, this);
    m_overlayHandler->createBrowser(m_overlay, layout.overlayBrowser, QString());
    m_overlayHandler->browserWindow()->setObjectName(QStringLiteral("overlayBrowser"));
    m_overlay->closeButton()->raise();
}

void CPelmoraDlg::relayout(bool maximised)
{
    QSize size = m_normalSize;
    if (maximised) {
        const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        if (screen) {
            const QRect work = screen->availableGeometry();
            size = work.size();
            move(work.topLeft());
        }
    }
    resize(size);
    const MainLayout l = MainLayout::compute(size, m_dpiScale);
    if (m_closeButton) {
        m_closeButton->setGeometry(l.close);
        m_maximiseButton->setGeometry(l.maximise);
        m_restoreButton->setGeometry(l.maximise);
        m_minimiseButton->setGeometry(l.minimise);
        m_menuButton->setGeometry(l.menu);
        for (int p = 0; p < PageNavigation::kPageCount; ++p)
            m_pageButtons[p]->setGeometry(l.pageButtons[p]);
    }
    for (browser::ClientHandler* handler : m_pageHandlers) {
        if (handler && handler->browserWindow())
            handler->browserWindow()->setGeometry(l.pages);
    }
    if (m_overlay) {
        m_overlay->setGeometry(l.overlay);
        if (m_overlayHandler && m_overlayHandler->browserWindow())
            m_overlayHandler->browserWindow()->setGeometry(l.overlayBrowser);
        m_overlay->closeButton()->setGeometry(l.overlayClose);
    }
    platform::Trace::event(QStringLiteral("layout"),
                           QStringLiteral("%1 window=%2x%3 pages=%4,%5,%6x%7")
                               .arg(maximised ? QStringLiteral("maximised") : QStringLiteral("normal"))
                               .arg(size.width())
                               .arg(size.height())
                               .arg(l.pages.x())
                               .arg(l.pages.y())
                               .arg(l.pages.width())
                               .arg(l.pages.height()));
    update();
}

void CPelmoraDlg::maximise()
{
    relayout(true);
    m_isMaximised = true;
    m_restoreButton->show();
    m_maximiseButton->hide();
    m_drag->setEnabled(false);
}

void CPelmoraDlg::restore()
{
    move(0, 0);
    relayout(false);
    m_isMaximised = false;
    m_restoreButton->hide();
    m_maximiseButton->show();
    m_drag->setEnabled(true);
}

void CPelmoraDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    const int band = px(100);
    painter.fillRect(rect(), Qt::white);
    if (!m_band.isNull())
        painter.drawImage(QRect(0, 0, w, band), m_band);
    painter.setPen(kFrameColour);
    painter.drawLine(0, band, 0, h - px(1));
    painter.drawLine(0, h - px(1), w - px(1), h - px(1));
    painter.drawLine(w - px(1), h - px(1), w - px(1), band);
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
    QDialog::setVisible(visible);
}

void CPelmoraDlg::startTimersAndTray()
{
    if (!account::UserSettings(platform::DataDir::path()).cancelRemind()) {
        m_autostartSuggestion = std::make_unique<AutostartSuggestion>(
            *m_os.clock, *m_os.autostart, autostartCommand(),
            [](const QString& question) { return widgets::CNoticeTwoSelect::ask(question); },
            [this] { keepAndAutoLogin(); });
        m_autostartSuggestion->start();
    }
    m_tray->add(QStringLiteral("亲，下次点击这里启动工具箱哦。"));
    m_reminders = std::make_unique<Reminders>(
        *m_os.clock, [] { return account::UserSettings(platform::DataDir::path()).tipCheck(); },
        [this](const QString& text) { m_tray->showBalloon(text); });
    m_reminders->start();
}

void CPelmoraDlg::keepAndAutoLogin()
{
    // An unattended start needs the password kept and an automatic login.
    if (m_logWnd) {
        m_logWnd->setKeepAndAutoLogin();
        m_logWnd->saveAccounts();
    }
}

QString CPelmoraDlg::autostartCommand()
{
    return AutostartSuggestion::commandFor(
        platform::ExeDir::file(platform::Process::executableName(QStringLiteral("kavrenup"))));
}

void CPelmoraDlg::showMainPanel()
{
    m_isShown = 1;
    showNormal();
    raise();
    activateWindow();
    platform::Trace::event(QStringLiteral("main-panel-shown"));
}

void CPelmoraDlg::closeToTray()
{
    if (m_tray->visible()) {
        m_tray->showBalloon(QStringLiteral("亲，下次点击这里启动工具箱哦。"));
        m_isShown = 0;
        hide();
        platform::Trace::event(QStringLiteral("close-to-tray"), QStringLiteral("hidden"));
    } else {
        // No tray to come back from: the window only goes out of the way.
        showMinimized();
        platform::Trace::event(QStringLiteral("close-to-tray"), QStringLiteral("minimised"));
    }
}

bool CPelmoraDlg::raiseIfOpen(QWidget* dialog, const QString& name)
{
    // A menu item whose dialog is on screen already (the tray menu stays reachable while it
    // is) brings that dialog forward and does nothing else: a second run of it would find the
    // first one's answer unset, or take its browser away.
    if (!dialog || !dialog->isVisible())
        return false;
    dialog->raise();
    dialog->activateWindow();
    platform::Trace::event(QStringLiteral("dialog-raised"), name);
    return true;
}

void CPelmoraDlg::confirmExit()
{
    if (raiseIfOpen(m_confirm, QStringLiteral("confirm")))
        return;
    m_confirm->setLines(QStringLiteral("退出Kavren工具箱,"), QStringLiteral("工具箱内软件也将同时关闭"),
                        QStringLiteral("请保存相关数据后点击“确定”正常退出"));
    m_confirm->DoModal();
    if (m_confirm->resultText() != QLatin1String("ok"))
        return;
    m_messages->send(platform::msg::kTerminateApps);
    exitShell();
}

void CPelmoraDlg::confirmLogOut()
{
    if (raiseIfOpen(m_confirm, QStringLiteral("confirm")))
        return;
    m_confirm->setLines(QStringLiteral("注销Kavren工具箱,"), QStringLiteral("工具箱内软件也将同时关闭"),
                        QStringLiteral("请保存相关数据后点击“确定”正常注销"));
    m_confirm->DoModal();
    if (m_confirm->resultText() != QLatin1String("ok"))
        return;
    m_tray->remove();
    // The next start shows the login window instead of logging in by itself.
    account::UserSettings(platform::DataDir::path()).setLogOut(true);
    m_messages->send(platform::msg::kTerminateApps);
    m_exit->logOutShell();
}

void CPelmoraDlg::clearCache()
{
    if (raiseIfOpen(m_cacheNotice, QStringLiteral("clear-cache")))
        return;
    // The cache is in use now: it goes at the next start, before the browsers open it.
    platform::AtomicFile::write(platform::DataDir::file(QStringLiteral("clrCache.txt")), "true");
    widgets::CNoticeTwoSelect notice;
    m_cacheNotice = &notice;
    notice.setText(QStringLiteral("\n  缓存清理将在下次重启时候生效。"));
    notice.DoModal();
}

CSystemSetWnd& CPelmoraDlg::settings()
{
    if (!m_settings) {
        m_settings = std::make_unique<CSystemSetWnd>(
            browserRuntime(), *m_os.autostart, autostartCommand(), platform::DataDir::path(),
            [this] {
                const session::CurrentUser user = m_sharedUser.get();
                return CSystemSetWnd::User { user.phone, user.password };
            },
            m_dpiScale, this);
    }
    return *m_settings;
}

void CPelmoraDlg::openSettings()
{
    if (raiseIfOpen(m_settings.get(), QStringLiteral("settings")))
        return;
    CSystemSetWnd& window = settings();
    m_nav.settingsOpening();
    window.runModal();
}

QUrl CPelmoraDlg::userRightsFallback()
{
    return QUrl(platform::ServiceConfig::supportSite()).resolved(QUrl(QStringLiteral("/page/15")));
}

void CPelmoraDlg::openUserRight(const QString& name)
{
    const session::CurrentUser user = m_sharedUser.get();
    for (const session::UserRight& right : user.userRights) {
        if (right.name == name)
            m_os.desktop->openWebAddress(right.linkUrl.isEmpty() ? userRightsFallback() : QUrl(right.linkUrl));
    }
}

namespace {

// The menu's bitmap for an item, when its file is there.
QIcon menuIcon(const QString& name)
{
    const QString path = platform::ExeDir::file(QStringLiteral("AppIcon/menu/") + name);
    return QFileInfo::exists(path) ? QIcon(path) : QIcon();
}

struct MenuItem
{
    int id;
    const char* text;
    std::function<void()> run;
};

// Adds the items in order, the n-th with the bitmap "<prefix>-<first + n>.bmp"; choosing one
// traces its command id and runs it.
void addMenuItems(QMenu* menu, const QString& bitmapPrefix, int first, std::initializer_list<MenuItem> items)
{
    int position = first;
    for (const MenuItem& item : items) {
        QAction* action = menu->addAction(menuIcon(QStringLiteral("%1-%2.bmp").arg(bitmapPrefix).arg(position++)),
                                          QString::fromUtf8(item.text));
        action->setData(item.id);
        QObject::connect(action, &QAction::triggered, menu, [run = item.run, id = item.id] {
            platform::Trace::event(QStringLiteral("menu-command"), QString::number(id));
            run();
        });
    }
}

} // namespace

QMenu* CPelmoraDlg::buildTrayMenu()
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("trayMenu"));
    addMenuItems(menu, QStringLiteral("4"), 0,
                 {
                     { 1149, "打开主面板", [this] { showMainPanel(); } },
                     { 1150, "系统设置", [this] { openSettings(); } },
                     { 1160, "修改密码", [this] { openUserRight(QStringLiteral("ResetPassword")); } },
                     { 1157, "注销", [this] { confirmLogOut(); } },
                     { 1156, "退出工具箱", [this] { confirmExit(); } },
                 });
    return menu;
}

QMenu* CPelmoraDlg::buildMainMenu()
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("mainMenu"));
    addMenuItems(menu, QStringLiteral("0"), 1,
                 {
                     { 32779, "修改密码", [this] { openUserRight(QStringLiteral("ResetPassword")); } },
                     { 32778, "常见问题", [this] { openUserRight(QStringLiteral("FAQ")); } },
                     { 32780, "消息管理", [this] { runMessageCentre(); } },
                     { 32781, "注销", [this] { confirmLogOut(); } },
                     { 32783, "设置", [this] { openSettings(); } },
                     { 32786, "清除缓存", [this] { clearCache(); } },
                 });
    return menu;
}

void CPelmoraDlg::runMenu(QMenu* menu, const QPoint& at)
{
    // The zero timer fires in the menu's own event loop, so once the menu has been shown.
    QTimer::singleShot(0, menu, [menu] { platform::Trace::event(QStringLiteral("menu-shown"), menu->objectName()); });
    menu->exec(at);
}

void CPelmoraDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter and Esc must not end the main dialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

int CPelmoraDlg::runModal()
{
    m_running = true;
    QEventLoop loop;
    connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
    show();
    const int result = loop.exec(QEventLoop::DialogExec);
    m_running = false;
    return result;
}

void CPelmoraDlg::startSession()
{
    m_sharedUser.set(m_user);
    m_sessionEvents = std::make_unique<MainSessionEvents>(*m_messages);
    m_receiveLoop = std::make_unique<session::ReceiveLoop>(
        m_logWnd->takeConnection(), m_serviceAddress, sessionPort(), [this] { return m_sharedUser.get(); },
        m_sessionEvents.get());
    m_receiveLoop->start();
    m_exit->setCloseSession([this] { m_receiveLoop->closeConnection(); });
}

browser::BrowserRuntime& CPelmoraDlg::browserRuntime()
{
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
    const bool connected = m_os.network->isConnected();
    const bool switchedBefore = m_nav.startSwitchRan();
    const PageNavigation::Load load = m_nav.pageLoaded(url, connected);
    if (!connected)
        platform::Trace::event(QStringLiteral("offline"));
    if (!switchedBefore && m_nav.startSwitchRan())
        traceView(QStringLiteral("startPage"));
    if (load == PageNavigation::Load::LoginPage && m_logWnd)
        m_logWnd->onPageLoaded(url);
    if (load == PageNavigation::Load::SettingsPage && m_settings)
        m_settings->bind();
    if (!connected) {
        // A modal notice must not run inside the engine's load callback: it follows at once.
        QTimer::singleShot(0, this, [this] { showNotice(kOfflineText); });
    }
}

void CPelmoraDlg::onPopup(const QString& url)
{
    const browser::PopupRouter router([this] { return m_nav.overlayOpen(); },
                                      [this](const QString& target) { m_nav.openOverlay(target); }, *m_os.desktop);
    router.route(url);
}

void CPelmoraDlg::showNotice(const QString& text)
{
    m_notices->show(text);
}

void CPelmoraDlg::endMainDialog()
{
    platform::Trace::event(QStringLiteral("end-main-dialog"), m_running ? QStringLiteral("running") : QString());
    if (m_running) {
        reject();
        return;
    }
    m_endRequested = true;
    if (m_logWnd && m_logWnd->isVisible())
        m_logWnd->reject();
}

browser::ClientHandler* CPelmoraDlg::pageBrowser(int page) const
{
    return PageNavigation::isPage(page) ? m_pageHandlers[page - 1] : nullptr;
}

void CPelmoraDlg::runInCurrentPage(const QString& script)
{
    if (browser::ClientHandler* page = pageBrowser(m_nav.currentPage()))
        page->executeScript(script);
}

void CPelmoraDlg::showUserCenterPage(const QString& subPath, const QString& clipboardText)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(clipboardText);
    m_nav.showUserCenterPage(platform::ServiceConfig::pageUrl(subPath));
}

void CPelmoraDlg::showPageDevTools()
{
    browser::ClientHandler* page = pageBrowser(m_nav.currentPage());
    if (!page)
        return;
    if (page->evalBool(
            browser::PageCalls::callIfExists(QStringLiteral("pmw"), QStringLiteral("pmw.DevTool_BeforeShow"))))
        page->showDevTools();
}

void CPelmoraDlg::requestWebDialog(const QString& description)
{
    // One stored text, replaced by each request; the dialog opens from it after the call.
    m_webDialogText = description;
    m_messages->post(platform::msg::kOpenOnlineDialog);
}

void CPelmoraDlg::openWebDialog()
{
    if (m_webDialogText.isEmpty())
        return;
    if (!m_webDialog) {
        m_webDialog = std::make_unique<CCheckOnLine>(
            browserRuntime(), [this](const QString& script) { runInCurrentPage(script); }, this);
    }
    m_webDialog->open(m_webDialogText);
}

void CPelmoraDlg::closeWebDialog(int closeCode)
{
    if (m_webDialog)
        m_webDialog->requestClose(closeCode);
}

void CPelmoraDlg::showMessageCentre()
{
    if (!m_modelessMessageCentre)
        m_modelessMessageCentre = new CMySysMoreNews(browserRuntime(), m_dpiScale, nullptr);
    m_modelessMessageCentre->showModeless();
}

void CPelmoraDlg::runMessageCentre()
{
    if (raiseIfOpen(m_messageCentre.get(), QStringLiteral("message-centre")))
        return;
    if (!m_messageCentre)
        m_messageCentre = std::make_unique<CMySysMoreNews>(browserRuntime(), m_dpiScale, this);
    m_messageCentre->runModal();
}

void CPelmoraDlg::openChildWindow()
{
    // The child-window address is never set inside the toolbox: the window opens empty.
    auto* child = new CDlgChild(browserRuntime(), QString(), m_dpiScale, nullptr);
    m_childWindow = child;
    child->show();
}

void CPelmoraDlg::onDisplaced()
{
    platform::Trace::event(QStringLiteral("displaced"));
    login::CLogWndHad question(this);
    question.setLines(QStringLiteral("账号已在另一地点登录"), QStringLiteral("点击\"确定\"输入密码重新登录"),
                      QStringLiteral("点击\"取消\"放弃本次登录"));
    question.DoModal();
    if (question.resultText() == QLatin1String("ok")) {
        account::UserSettings(platform::DataDir::path()).setLogOut(true);
        m_exit->logOutShell();
    }
    m_exit->exitShell();
}

void CPelmoraDlg::onShowRequest()
{
    if (!m_initialised) {
        platform::Trace::event(QStringLiteral("show-request"), QStringLiteral("ignored"));
        return;
    }
    platform::Trace::event(QStringLiteral("show-request"), QStringLiteral("shown"));
    showMainPanel();
}

void CPelmoraDlg::traceView(const QString& cause) const
{
    QStringList visible;
    QStringList enabled;
    for (int p = 1; p <= PageNavigation::kPageCount; ++p) {
        const browser::ClientHandler* handler = m_pageHandlers[p - 1];
        if (handler && handler->browserWindow() && handler->browserWindow()->isVisibleTo(this))
            visible.append(QString::number(p));
        if (m_pageButtons[p - 1] && m_pageButtons[p - 1]->isEnabled())
            enabled.append(QString::number(p));
    }
    const bool overlay = m_overlay && m_overlay->isVisibleTo(this);
    platform::Trace::event(QStringLiteral("view"),
                           QStringLiteral("%1 current=%2 visible=%3 overlay=%4 owner=%5 enabled=%6")
                               .arg(cause)
                               .arg(m_nav.currentPage())
                               .arg(visible.join(QLatin1Char(',')))
                               .arg(overlay ? 1 : 0)
                               .arg(m_nav.overlayOpen() ? m_nav.overlayOwner() : 0)
                               .arg(enabled.join(QLatin1Char(','))));
}

// PageViews

void CPelmoraDlg::setPageVisible(int page, bool visible)
{
    browser::ClientHandler* handler = pageBrowser(page);
    if (handler && handler->browserWindow())
        handler->browserWindow()->setVisible(visible);
}

void CPelmoraDlg::setButtonEnabled(int page, bool enabled)
{
    if (PageNavigation::isPage(page) && m_pageButtons[page - 1])
        m_pageButtons[page - 1]->setEnabled(enabled);
}

void CPelmoraDlg::runInPage(int page, const QString& script)
{
    if (browser::ClientHandler* handler = pageBrowser(page))
        handler->executeScript(script);
}

bool CPelmoraDlg::askPage(int page, const QString& script)
{
    browser::ClientHandler* handler = pageBrowser(page);
    if (!handler)
        return false;
    return handler->askTraced(QStringLiteral("page%1").arg(page), script);
}

void CPelmoraDlg::loadPage(int page, const QString& url)
{
    if (browser::ClientHandler* handler = pageBrowser(page))
        handler->loadUrl(url);
}

void CPelmoraDlg::setOverlayVisible(bool visible)
{
    if (m_overlay)
        m_overlay->setVisible(visible);
}

void CPelmoraDlg::setOverlayBrowserVisible(bool visible)
{
    if (m_overlayHandler && m_overlayHandler->browserWindow())
        m_overlayHandler->browserWindow()->setVisible(visible);
}

void CPelmoraDlg::loadOverlay(const QString& url)
{
    if (m_overlayHandler)
        m_overlayHandler->loadUrl(url);
}

bool CPelmoraDlg::askOverlay(const QString& script)
{
    if (!m_overlayHandler)
        return false;
    return m_overlayHandler->askTraced(QStringLiteral("overlay"), script);
}

} // namespace shell

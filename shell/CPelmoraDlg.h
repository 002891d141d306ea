#pragma once

#include "browser/BrowserEvents.h"
#include "browser/ScriptCommandHandlers.h"
#include "login/LoginHost.h"
#include "platform/OsServices.h"
#include "session/CurrentUser.h"
#include "session/SharedUser.h"
#include "shell/PageNavigation.h"
#include "shell/PageViews.h"

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <array>
#include <functional>
#include <memory>

namespace platform {
class MessageMap;
class SingleInstance;
} // namespace platform
namespace login {
class CLogWnd;
}
namespace browser {
class BrowserRuntime;
class ClientHandler;
} // namespace browser
namespace session {
class ReceiveLoop;
}
namespace applib {
class AppLibrary;
}
namespace widgets {
class CNoticeDialogModel;
class CNoticeTwoSelect2;
class CTraButton;
class DragHitTest;
} // namespace widgets
class QMenu;

namespace shell {

class AutostartSuggestion;
class CatalogueHost;
class CCheckOnLine;
class CDlgChild;
class CSystemSetWnd;
class Reminders;
class TrayIcon;
class CMyPayChildWnd;
class CMySysMoreNews;
class MainSessionEvents;
class NoticeQueue;
class ShellExit;

// The shell's main window. Its initialisation is the start-up spine: executable folder,
// service address, single instance, the "/start" check, display scale, then the login window;
// only a successful login lets it go on: the session on its own thread, the five page
// browsers under a top band of page buttons, the hidden message page, the overlay. From then
// on it switches pages, routes page loads, and hosts the child web windows.
class CPelmoraDlg : public QDialog, public login::LoginHost, public browser::BrowserEvents, public PageViews
{
    Q_OBJECT
public:
    explicit CPelmoraDlg(platform::OsServices os, QWidget* parent = nullptr);
    ~CPelmoraDlg() override;

    // Runs the start-up steps. Early exits end the process; returns true when the dialog is ready.
    bool onInitDialog();
    // The dialog's own loop, for the life of the process (or until it is ended as cancelled).
    // Other windows (the message centre, developer tools) stay usable meanwhile.
    int runModal();

    ShellExit& shellExit() { return *m_exit; }
    double dpiScale() const { return m_dpiScale; }
    login::CLogWnd* loginWindow() const { return m_logWnd.get(); }
    const platform::OsServices& os() const { return m_os; }
    const browser::ScriptCommandHandlers& commands() const { return m_commands; }
    PageNavigation& navigation() { return m_nav; }
    int startPage() const { return m_nav.startPage(); }
    bool loadWaitOff() const { return m_nav.loadWaitOff(); }
    void setStartPage(int page, bool loadWaitOff) { m_nav.setStartPage(page, loadWaitOff); }

    // The page numbers in the order their browsers are created: page order, with a start page
    // of 1 to 4 moved to the front (5, or anything else, keeps the order).
    static QList<int> browserCreationOrder(int startPage);

    // --- operations the script commands and the menus reach
    // Ends the main dialog as if cancelled; before its own loop runs (from the login page) the
    // login window closes and start-up ends there.
    void endMainDialog();
    // Page n's browser (1-5), or none.
    browser::ClientHandler* pageBrowser(int page) const;
    // The page the user sees; runs a script in it.
    void runInCurrentPage(const QString& script);
    // Puts the text on the clipboard, shows page 4 and loads base URL + subPath there.
    void showUserCenterPage(const QString& subPath, const QString& clipboardText);
    // The developer tools of the current page, if the page allows them.
    void showPageDevTools();
    // The stored CheckOnLine text; the main window opens the web dialog from it after the call.
    void requestWebDialog(const QString& description);
    void closeWebDialog(int closeCode);
    // The modeless message centre (created the first time, reloaded later).
    void showMessageCentre();
    // The modal message centre of the menu.
    void runMessageCentre();
    void maximise();
    void restore();
    // Shows one of the main window's notices (one at a time, the same text not twice).
    void showNotice(const QString& text);
    // Traces what the user sees now: the current page, the page browsers shown, the overlay
    // and the enabled page buttons (for tests and diagnostics).
    void traceView(const QString& cause) const;

    // --- the tray, the menus, the ways out
    // Brings the main window back (tray double-click, 打开主面板, a second start).
    void showMainPanel();
    // The close button and a window close: to the tray where there is one (with its balloon),
    // else the window is minimised, so it can never end up out of reach.
    void closeToTray();
    void confirmExit();
    void confirmLogOut();
    // The menu items with a dialog of their own; while that dialog is open they only raise it.
    void clearCache();
    void openSettings();
    // The settings object, for the whole run (created the first time it is needed, so a page
    // can save settings before the window was ever opened).
    CSystemSetWnd& settings();
    // Opens the links of the user's rights of that name in the default browser: every matching
    // entry opens one, an empty link the support site's page 15.
    void openUserRight(const QString& name);
    static QUrl userRightsFallback();
    // The two menus, each built anew for one showing; the caller owns it.
    QMenu* buildTrayMenu();
    QMenu* buildMainMenu();
    // Runs a menu built above at that point until an item is chosen or it is dismissed.
    static void runMenu(QMenu* menu, const QPoint& at);
    // The catalogue's apps: downloads, installs, launches (exists once the pages do).
    applib::AppLibrary* appLibrary() const { return m_appLibrary.get(); }
    // The command the desktop's autostart entry runs: the updater beside the programs.
    static QString autostartCommand();

    // LoginHost
    browser::BrowserRuntime& browserRuntime() override;
    [[noreturn]] void exitShell() override;
    QString serviceAddress() const override { return m_serviceAddress; }
    quint16 sessionPort() const override;

    // BrowserEvents
    void onPageLoaded(browser::ClientHandler* handler, const QString& url) override;
    void onPopup(const QString& url) override;

    // PageViews
    void setPageVisible(int page, bool visible) override;
    void setButtonEnabled(int page, bool enabled) override;
    void runInPage(int page, const QString& script) override;
    bool askPage(int page, const QString& script) override;
    void loadPage(int page, const QString& url) override;
    void setOverlayVisible(bool visible) override;
    void setOverlayBrowserVisible(bool visible) override;
    void loadOverlay(const QString& url) override;
    bool askOverlay(const QString& script) override;

    void setVisible(bool visible) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void createControls();
    void createBrowsers();
    void relayout(bool maximised);
    void onShowRequest();
    void onDisplaced();
    void startSession();
    void openWebDialog();
    void openChildWindow();
    void startTimersAndTray();
    void keepAndAutoLogin();
    // Raises the dialog and answers true when it is on screen.
    bool raiseIfOpen(QWidget* dialog, const QString& name);
    int px(int pixels) const;

    platform::OsServices m_os;
    browser::ScriptCommandHandlers m_commands;
    platform::MessageMap* m_messages;
    std::unique_ptr<ShellExit> m_exit;
    std::unique_ptr<platform::SingleInstance> m_instance;
    std::unique_ptr<browser::BrowserRuntime> m_runtime;
    std::unique_ptr<login::CLogWnd> m_logWnd;
    std::unique_ptr<MainSessionEvents> m_sessionEvents;
    std::unique_ptr<session::ReceiveLoop> m_receiveLoop;
    widgets::CNoticeDialogModel* m_notice = nullptr;
    std::unique_ptr<NoticeQueue> m_notices;
    session::CurrentUser m_user; // filled by the login window
    session::SharedUser m_sharedUser; // the user once the session runs
    QString m_serviceAddress;
    QByteArray m_loginMessages;
    double m_dpiScale = 1.0;
    int m_isShown = 0;
    bool m_initialised = false;
    bool m_running = false;
    bool m_endRequested = false;

    PageNavigation m_nav;
    std::array<browser::ClientHandler*, PageNavigation::kPageCount> m_pageHandlers {};
    browser::ClientHandler* m_messageHandler = nullptr;
    browser::ClientHandler* m_overlayHandler = nullptr;
    CMyPayChildWnd* m_overlay = nullptr;
    std::array<widgets::CTraButton*, PageNavigation::kPageCount> m_pageButtons {};
    widgets::CTraButton* m_closeButton = nullptr;
    widgets::CTraButton* m_maximiseButton = nullptr;
    widgets::CTraButton* m_restoreButton = nullptr;
    widgets::CTraButton* m_minimiseButton = nullptr;
    widgets::CTraButton* m_menuButton = nullptr;
    widgets::DragHitTest* m_drag = nullptr;
    QImage m_band;
    QSize m_normalSize;
    bool m_isMaximised = false;

    std::unique_ptr<CCheckOnLine> m_webDialog;
    QString m_webDialogText;
    std::unique_ptr<CMySysMoreNews> m_messageCentre;
    QPointer<CMySysMoreNews> m_modelessMessageCentre;
    QPointer<CDlgChild> m_childWindow;

    std::unique_ptr<TrayIcon> m_tray;
    widgets::CNoticeTwoSelect2* m_confirm = nullptr;
    QPointer<QWidget> m_cacheNotice;
    std::unique_ptr<CSystemSetWnd> m_settings;
    std::unique_ptr<Reminders> m_reminders;
    std::unique_ptr<AutostartSuggestion> m_autostartSuggestion;
    std::unique_ptr<CatalogueHost> m_catalogueHost;
    std::unique_ptr<applib::AppLibrary> m_appLibrary;
};

} // namespace shell

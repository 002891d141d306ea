#pragma once

#include "browser/BrowserEvents.h"
#include "browser/ScriptCommandHandlers.h"
#include "login/LoginHost.h"
#include "platform/OsServices.h"
#include "session/CurrentUser.h"
#include "session/SharedUser.h"
#include "shell/PageBrowsers.h"
#include "shell/ShellParts.h"
#include "widgets/SkinnedDialog.h"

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
}
namespace session {
class ReceiveLoop;
}
namespace applib {
class AppLibrary;
}
namespace shell {

class CatalogueHost;
class ChildWindows;
class CUserManagerMy;
class MainSessionEvents;
class NewsPopups;
class NoticeQueue;
class ShellExit;
class ShellMenus;
class TimedPrompts;
class TopBand;
class TrayIcon;

// The shell's main window: its frame, the top band with the page buttons and the title
// buttons, the layout, and the start-up order. Its initialisation is the start-up spine:
// executable folder, service address, single instance, the "/start" check, display scale, then
// the login window; only a successful login lets it go on: the session on its own thread, the
// page browsers under the band, the app library, the tray and the timed prompts. The parts it
// owns do the rest: the browsers and the page model (PageBrowsers), the menus (ShellMenus),
// the child windows (ChildWindows).
class CPelmoraDlg : public widgets::SkinnedDialog,
                    public login::LoginHost,
                    public browser::BrowserEvents,
                    public ShellControl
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

    // The script commands: installed by the application (ShellScriptCommands) from parts().
    browser::ScriptCommandHandlers& commands() { return m_commands; }
    ShellParts parts();
    PageBrowsers& pages() { return m_pages; }
    ShellMenus& menus() { return *m_menus; }
    ChildWindows& windows() { return *m_windows; }
    NewsPopups& news() { return *m_news; }
    // The user panel, once the user logged in.
    CUserManagerMy* userPanel() const;
    PageNavigation& navigation() { return m_pages.navigation(); }

    // Brings the main window back (tray double-click, 打开主面板, a second start).
    void showMainPanel();
    // The close button and a window close: to the tray where there is one (with its balloon),
    // else the window is minimised, so it can never end up out of reach.
    void closeToTray();
    void maximise();
    void restore();

    // ShellControl
    login::CLogWnd* loginWindow() const override { return m_logWnd.get(); }
    void endMainDialog() override;
    ShellExit& shellExit() override { return *m_exit; }

    // LoginHost
    browser::BrowserRuntime& browserRuntime() override;
    [[noreturn]] void exitShell() override;
    QString serviceAddress() const override { return m_serviceAddress; }
    quint16 sessionPort() const override;

    // BrowserEvents
    void onPageLoaded(browser::ClientHandler* handler, const QString& url) override;
    void onPopup(const QString& url) override;

    void setVisible(bool visible) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    void relayout(bool maximised);
    void onShowRequest();
    void startSession();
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
    std::unique_ptr<NoticeQueue> m_notices;
    session::CurrentUser m_user; // filled by the login window
    session::SharedUser m_sharedUser; // the user once the session runs
    QString m_serviceAddress;
    double m_dpiScale = 1.0;
    int m_isShown = 0;
    bool m_initialised = false;
    bool m_running = false;
    bool m_endRequested = false;

    PageBrowsers m_pages;
    TopBand* m_band = nullptr;
    QSize m_normalSize;
    bool m_isMaximised = false;

    std::unique_ptr<TrayIcon> m_tray;
    std::unique_ptr<ChildWindows> m_windows;
    std::unique_ptr<NewsPopups> m_news;
    std::unique_ptr<ShellMenus> m_menus;
    std::unique_ptr<TimedPrompts> m_timedPrompts;
    std::unique_ptr<CatalogueHost> m_catalogueHost;
    std::unique_ptr<applib::AppLibrary> m_appLibrary;
};

} // namespace shell

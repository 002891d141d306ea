#pragma once

#include "browser/BrowserEvents.h"
#include "browser/ScriptCommandHandlers.h"
#include "login/LoginHost.h"
#include "platform/OsServices.h"
#include "session/CurrentUser.h"
#include "session/SharedUser.h"

#include <QDialog>
#include <QString>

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
namespace widgets {
class CNoticeDialogModel;
}

namespace shell {

class MainSessionEvents;
class ShellExit;

// The shell's main dialog. Its initialisation is the start-up spine: executable folder,
// service address, single instance, the "/start" check, display scale, then the login window;
// only a successful login lets the main window's own set-up go on (accounts saved, the session
// received on its own thread).
class CPelmoraDlg : public QDialog, public login::LoginHost, public browser::BrowserEvents
{
    Q_OBJECT
public:
    explicit CPelmoraDlg(platform::OsServices os, QWidget* parent = nullptr);
    ~CPelmoraDlg() override;

    // Runs the start-up steps. Early exits end the process; returns true when the dialog is ready.
    bool onInitDialog();
    // The dialog's own loop, for the life of the process (or until it is ended as cancelled).
    int runModal();

    platform::MessageMap* messages() const { return m_messages; }
    ShellExit& shellExit() { return *m_exit; }
    double dpiScale() const { return m_dpiScale; }
    int startPage() const { return m_startPage; }
    bool loadWaitOff() const { return m_loadWaitOff; }
    void setStartPage(int page, bool loadWaitOff);
    login::CLogWnd* loginWindow() const { return m_logWnd.get(); }
    const platform::OsServices& os() const { return m_os; }
    const browser::ScriptCommandHandlers& commands() const { return m_commands; }
    // The page numbers in the order their browsers are created: page order, with a start page
    // of 1 to 4 moved to the front (5, or anything else, keeps the order).
    static QList<int> browserCreationOrder(int startPage);
    // Ends the main dialog as if cancelled; before its own loop runs (from the login page) the
    // login window closes and start-up ends there.
    void endMainDialog();

    // LoginHost
    browser::BrowserRuntime& browserRuntime() override;
    [[noreturn]] void exitShell() override;
    QString serviceAddress() const override { return m_serviceAddress; }
    quint16 sessionPort() const override;

    // BrowserEvents
    void onPageLoaded(browser::ClientHandler* handler, const QString& url) override;
    void onPopup(const QString& url) override;

private:
    void onShowRequest();
    void onDisplaced();
    void startSession();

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
    session::CurrentUser m_user;      // filled by the login window
    session::SharedUser m_sharedUser; // the user once the session runs
    QString m_serviceAddress;
    QByteArray m_loginMessages;
    double m_dpiScale = 1.0;
    int m_isShown = 0;
    int m_startPage = 1;
    bool m_loadWaitOff = true;
    bool m_initialised = false;
    bool m_running = false;
    bool m_endRequested = false;
};

} // namespace shell

#pragma once

#include "account/SavedAccountStore.h"
#include "browser/ClientHandler.h"
#include "widgets/SkinnedDialog.h"

#include <QFont>
#include <QImage>
#include <QList>
#include <QPointer>

#include <functional>
#include <memory>

namespace browser {
class BrowserRuntime;
}
namespace platform {
class Autostart;
class PasswordVault;
} // namespace platform
namespace widgets {
class CTraButton;
}

namespace shell {

// The settings window ("系统设置"): the service's settings page in a browser, handed four
// switches (start with the desktop, log in automatically, no autostart question, reminders)
// and saving the user's choices: the autostart entry, "UserInfo.ini" and "UserInfo.json".
// One object for the whole run; each opening reads the switches afresh and makes a new browser.
class CSystemSetWnd : public widgets::SkinnedDialog
{
    Q_OBJECT
public:
    // What the window needs to know of the logged-in user when it saves.
    struct User
    {
        QString phone;
        QString password;
    };

    // passwords: the desktop's keyring for the saved accounts' passwords.
    CSystemSetWnd(browser::BrowserRuntime& runtime, platform::Autostart& autostart, QString autostartCommand,
                  QString dataDir, std::shared_ptr<platform::PasswordVault> passwords,
                  std::function<User()> currentUser, double scale, QWidget* parent = nullptr);
    ~CSystemSetWnd() override;

    // Reads the switches, opens the settings page and runs the window; returns when it closed.
    int runModal();
    // Reads the switches and the window's own copy of the accounts, as each opening does.
    void readSwitches();
    // The page has loaded for the first time since the window opened: hands it the switches.
    void bind();
    // The page's save: applies the four choices ("1" on), writes the files, closes the window.
    // While the window is closed it reads the switches and accounts first. False when a file
    // could not be written (a full disk): every file then holds either its old or its new
    // content, and the window stays open so that the user can save again.
    bool saveSettings(const QString& autostart, const QString& autoLogin, const QString& cancelRemind,
                      const QString& tipCheck);
    // What the user is told when a save failed.
    static QString saveFailedText();

    // The entry holds exactly our command.
    bool isAutostartOn() const;
    // On: writes the entry unless it already holds the command or the user may not change it;
    // off: removes it. False when a write or removal the entry allows failed.
    bool setAutostart(bool on);

    QString autostartText() const { return m_autostart; }
    QString autoLoginText() const { return m_autoLogin; }
    browser::ClientHandler* handler() const { return m_handler; }

    // The fixed number the settings page shows with the version.
    static QString supportNumber();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int px(int pixels) const;

    browser::BrowserRuntime& m_runtime;
    platform::Autostart& m_autostartEntry;
    QString m_command;
    QString m_dataDir;
    // Reads and writes "UserInfo.json": the store that looked the passwords up writes them, so
    // the keyring is asked again only for a password that changed.
    account::SavedAccountStore m_store;
    std::function<User()> m_currentUser;
    double m_scale;
    QPointer<browser::ClientHandler> m_handler;
    widgets::CTraButton* m_close;
    QImage m_header;
    QFont m_font;
    QList<account::SavedAccount> m_accounts;
    QString m_autostart = QStringLiteral("0");
    QString m_autoLogin = QStringLiteral("0");
    QString m_cancelRemind = QStringLiteral("0");
    QString m_tipCheck = QStringLiteral("0");
    QString m_keepPassword = QStringLiteral("0");
};

} // namespace shell

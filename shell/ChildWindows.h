#pragma once

#include "shell/CSystemSetWnd.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace browser {
class BrowserRuntime;
}
namespace session {
class SharedUser;
}
namespace platform {
class Autostart;
class MessageMap;
class PasswordVault;
} // namespace platform

namespace shell {

class CCheckOnLine;
class CDlgChild;
class CMySysMoreNews;
class NoticeQueue;
class PageBrowsers;

// The main window's child windows with pages of their own: the modal web dialog a page asks
// for, the message centre (modeless from a page, modal from the menu), the child web window,
// and the settings window. Each is made the first time it is needed and kept for the run.
class ChildWindows
{
public:
    struct Needs
    {
        std::function<browser::BrowserRuntime&()> runtime; // made on first use
        QWidget* owner = nullptr; // the main window
        platform::MessageMap* messages = nullptr; // the main window's: opens the web dialog
        PageBrowsers* pages = nullptr; // the web dialog's close goes to the current page
        platform::Autostart* autostart = nullptr;
        QString dataDir;
        std::shared_ptr<platform::PasswordVault> passwords; // the saved accounts' keyring
        const session::SharedUser* user = nullptr; // the settings page's account
        NoticeQueue* notices = nullptr; // tells of a settings save that failed
        std::function<double()> scale;
    };

    explicit ChildWindows(Needs needs);
    ~ChildWindows();

    // The stored CheckOnLine text; the web dialog opens from it once the page's call returned.
    void requestWebDialog(const QString& description);
    void openWebDialog();
    void closeWebDialog(int closeCode);
    // The modeless message centre (created the first time, reloaded later).
    void showMessageCentre();
    // The modal message centre of the menu; while it is open, only raised.
    void runMessageCentre();
    void openChildWindow();

    // The settings object (made the first time it is needed, so a page can save settings
    // before the window was ever opened) and its window (only raised while it is open).
    CSystemSetWnd& settings();
    CSystemSetWnd* settingsIfMade() const { return m_settings.get(); }
    // The settings page's save; a save that failed is told in a notice.
    void saveSettings(const QString& autostart, const QString& autoLogin, const QString& cancelRemind,
                      const QString& tipCheck);
    void openSettings();

    // A dialog that is on screen already is brought forward instead of run again (true).
    static bool raiseIfOpen(QWidget* dialog, const QString& name);

private:
    Needs m_needs;
    std::unique_ptr<CCheckOnLine> m_webDialog;
    QString m_webDialogText;
    std::unique_ptr<CMySysMoreNews> m_messageCentre;
    QPointer<CMySysMoreNews> m_modelessMessageCentre;
    QPointer<CDlgChild> m_childWindow;
    std::unique_ptr<CSystemSetWnd> m_settings;
};

} // namespace shell

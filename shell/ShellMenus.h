#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>

class QMenu;
class QPoint;
class QWidget;

namespace platform {
class DesktopOpener;
class MessageMap;
} // namespace platform
namespace session {
class SharedUser;
}
namespace widgets {
class CNoticeTwoSelect2;
}

namespace shell {

class ChildWindows;
class ShellExit;
class TrayIcon;

// The tray menu and the main window's 菜单 menu, and what their items do: the exit and logout
// questions, clearing the cache, the user's rights, and the windows of the child windows. An
// item whose dialog is on screen already only raises it.
class ShellMenus
{
public:
    struct Needs
    {
        QWidget* window = nullptr; // the main window: owner of the menus and the question
        platform::MessageMap* messages = nullptr; // the main window's: ends the launched apps
        ShellExit* exit = nullptr;
        TrayIcon* tray = nullptr;
        ChildWindows* windows = nullptr;
        const session::SharedUser* user = nullptr; // the rights
        platform::DesktopOpener* desktop = nullptr;
        std::function<void()> showMainPanel;
    };

    explicit ShellMenus(Needs needs);

    // The two menus, each built anew for one showing; the caller owns it.
    QMenu* buildTrayMenu();
    QMenu* buildMainMenu();
    // Runs a menu built above at that point until an item is chosen or it is dismissed.
    static void runMenu(QMenu* menu, const QPoint& at);

    void confirmExit();
    void confirmLogOut();
    void clearCache();
    // Opens the links of the user's rights of that name in the default browser: every matching
    // entry opens one, an empty link the support site's page 15.
    void openUserRight(const QString& name);
    static QUrl userRightsFallback();

private:
    Needs m_needs;
    widgets::CNoticeTwoSelect2* m_confirm;
    QPointer<QWidget> m_cacheNotice;
};

} // namespace shell

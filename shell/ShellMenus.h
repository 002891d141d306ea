#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QMenu;
class QPoint;
class QWidget;

namespace platform {
class MessageMap;
}
namespace widgets {
class CNoticeTwoSelect2;
}

namespace shell {

class ChildWindows;
class CUserManagerMy;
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
        std::function<CUserManagerMy*()> panel; // opens the user's rights, once it exists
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
    // The user panel opens the links of the user's rights of that name.
    void openUserRight(const QString& name);

private:
    Needs m_needs;
    widgets::CNoticeTwoSelect2* m_confirm;
    QPointer<QWidget> m_cacheNotice;
};

} // namespace shell

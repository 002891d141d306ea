/*
 * Builds the tray and main menus from tables of command id, text and action, and wires each item
 * to trace its id before running. The exit and logout questions share one two-choice dialog made
 * in the constructor. A request made while that dialog or the cache notice is on screen only
 * raises it. Confirmed exit and logout tell the launched apps to end, then hand over to ShellExit,
 * which does not return.
 */
#include "shell/ShellMenus.h"

#include "account/UserSettings.h"
#include "platform/AtomicFile.h"
#include "platform/DataDir.h"
#include "platform/ExeDir.h"
#include "platform/MessageIds.h"
#include "platform/MessageMap.h"
#include "platform/Trace.h"
#include "shell/CUserManagerMy.h"
#include "shell/ChildWindows.h"
#include "shell/ShellExit.h"
#include "shell/TrayIcon.h"
#include "widgets/CNoticeTwoSelect.h"
#include "widgets/CNoticeTwoSelect2.h"

#include <QFileInfo>
#include <QIcon>
#include <QMenu>
#include <QTimer>

namespace shell {

namespace {

// The menu's bitmap for an item, when its file is there.
QIcon menuIcon(const QString& name)
{
    // Bitmaps are looked up under AppIcon/menu beside the executable; a missing file gives an
    // empty icon, so the item shows its text alone.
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
    // The tray menu (prefix "4", first 0) gets 4-0.bmp to 4-4.bmp for its five items; the main
    // menu (prefix "0", first 1) gets 0-1.bmp to 0-6.bmp.
    int position = first;
    for (const MenuItem& item : items) {
        QAction* action = menu->addAction(menuIcon(QStringLiteral("%1-%2.bmp").arg(bitmapPrefix).arg(position++)),
                                          QString::fromUtf8(item.text));
        action->setData(item.id);
        // The action and id are copied into the lambda because the initializer list ends with this
        // call. Using the menu as context ties the connection to the menu's life.
        QObject::connect(action, &QAction::triggered, menu, [run = item.run, id = item.id] {
            platform::Trace::event(QStringLiteral("menu-command"), QString::number(id));
            run();
        });
    }
}

} // namespace

// One question dialog is created here and reused by confirmExit and confirmLogOut, which rewrite
// its lines before each showing.
ShellMenus::ShellMenus(Needs needs)
    : m_needs(std::move(needs))
    , m_confirm(new widgets::CNoticeTwoSelect2(m_needs.window))
{
}

QMenu* ShellMenus::buildTrayMenu()
{
    auto* menu = new QMenu(m_needs.window);
    menu->setObjectName(QStringLiteral("trayMenu"));
    // The windows pointer is captured by value, but the other items capture this, so the
    // ShellMenus must outlive any menu it builds.
    ChildWindows* windows = m_needs.windows;
    addMenuItems(menu, QStringLiteral("4"), 0,
                 {
                     { 1149, "打开主面板", m_needs.showMainPanel },
                     { 1150, "系统设置", [windows] { windows->openSettings(); } },
                     { 1160, "修改密码", [this] { openUserRight(QStringLiteral("ResetPassword")); } },
                     { 1157, "注销", [this] { confirmLogOut(); } },
                     { 1156, "退出工具箱", [this] { confirmExit(); } },
                 });
    return menu;
}

QMenu* ShellMenus::buildMainMenu()
{
    auto* menu = new QMenu(m_needs.window);
    menu->setObjectName(QStringLiteral("mainMenu"));
    ChildWindows* windows = m_needs.windows;
    addMenuItems(menu, QStringLiteral("0"), 1,
                 {
                     { 32779, "修改密码", [this] { openUserRight(QStringLiteral("ResetPassword")); } },
                     { 32778, "常见问题", [this] { openUserRight(QStringLiteral("FAQ")); } },
                     { 32780, "消息管理", [windows] { windows->runMessageCentre(); } },
                     { 32781, "注销", [this] { confirmLogOut(); } },
                     { 32783, "设置", [windows] { windows->openSettings(); } },
                     { 32786, "清除缓存", [this] { clearCache(); } },
                 });
    return menu;
}

void ShellMenus::runMenu(QMenu* menu, const QPoint& at)
{
    // The zero timer fires in the menu's own event loop, so once the menu has been shown.
    QTimer::singleShot(0, menu, [menu] { platform::Trace::event(QStringLiteral("menu-shown"), menu->objectName()); });
    // exec blocks until an item is chosen or the menu is dismissed; the item's action runs before
    // it returns, and the caller still owns the menu afterwards.
    menu->exec(at);
}

void ShellMenus::confirmExit()
{
    // If the question is already showing, it is raised and no second modal loop starts.
    if (ChildWindows::raiseIfOpen(m_confirm, QStringLiteral("confirm")))
        return;
    m_confirm->setLines(QStringLiteral("退出Kavren工具箱,"), QStringLiteral("工具箱内软件也将同时关闭"),
                        QStringLiteral("请保存相关数据后点击“确定”正常退出"));
    m_confirm->DoModal();
    // Any result other than "ok", such as a closed dialog, cancels without side effects.
    if (m_confirm->resultText() != QLatin1String("ok"))
        return;
    // The launched apps are told to end before the shell's exit sequence begins.
    m_needs.messages->send(platform::msg::kTerminateApps);
    m_needs.exit->exitShell();
}

void ShellMenus::confirmLogOut()
{
    if (ChildWindows::raiseIfOpen(m_confirm, QStringLiteral("confirm")))
        return;
    m_confirm->setLines(QStringLiteral("注销Kavren工具箱,"), QStringLiteral("工具箱内软件也将同时关闭"),
                        QStringLiteral("请保存相关数据后点击“确定”正常注销"));
    m_confirm->DoModal();
    if (m_confirm->resultText() != QLatin1String("ok"))
        return;
    m_needs.tray->remove();
    // The next start shows the login window instead of logging in by itself.
    account::UserSettings(platform::DataDir::path()).setLogOut(true);
    m_needs.messages->send(platform::msg::kTerminateApps);
    m_needs.exit->logOutShell();
}

void ShellMenus::clearCache()
{
    if (ChildWindows::raiseIfOpen(m_cacheNotice, QStringLiteral("clear-cache")))
        return;
    // The cache is in use now: it goes at the next start, before the browsers open it.
    platform::AtomicFile::write(platform::DataDir::file(QStringLiteral("clrCache.txt")), "true");
    widgets::CNoticeTwoSelect notice;
    // The QPointer clears itself when the stack dialog is destroyed at the end of this call, so
    // raiseIfOpen finds it only while DoModal is running.
    m_cacheNotice = &notice;
    notice.setText(QStringLiteral("\n  缓存清理将在下次重启时候生效。"));
    notice.DoModal();
}

void ShellMenus::openUserRight(const QString& name)
{
    // Until the user panel exists, panel() gives null and the request is dropped.
    if (CUserManagerMy* panel = m_needs.panel())
        panel->OpenUserRight(name);
}

} // namespace shell

#include "shell/ShellScriptCommands.h"

#include "applib/AppLibrary.h"
#include "applib/VersionRecords.h"
#include "browser/ScriptCommandHandlers.h"
#include "login/CLogWnd.h"
#include "platform/DataDir.h"
#include "platform/MacAddress.h"
#include "shell/CPelmoraDlg.h"
#include "shell/CSystemSetWnd.h"
#include "shell/ShellExit.h"
#include "widgets/CNoticeTwoSelect.h"

#include <QUrl>

#include <functional>

namespace shell {

using browser::ScriptCommand;

void ShellScriptCommands::install(browser::ScriptCommandHandlers& handlers, CPelmoraDlg& main)
{
    // Answered inside the page's call.
    handlers.answer(QStringLiteral("installedVersionsText"), [](const ScriptCommand&) {
        return QVariant(applib::VersionRecords::installedVersionsText(platform::DataDir::path()));
    });
    handlers.answer(QStringLiteral("macAddressText"),
                    [](const ScriptCommand&) { return QVariant(platform::MacAddress::text()); });
    handlers.answer(QStringLiteral("askForceLogin"), [&main](const ScriptCommand&) {
        return QVariant(widgets::CNoticeTwoSelect::ask(QStringLiteral("账号已登陆，是否强制登陆!"), &main));
    });
    handlers.on(QStringLiteral("loginStep"), [&main](const ScriptCommand& c) {
        if (login::CLogWnd* window = main.loginWindow())
            window->loginStep(c.text(0), c.number(1), c.number(2));
    });
    handlers.on(QStringLiteral("setStartPage"),
                [&main](const ScriptCommand& c) { main.setStartPage(c.number(0), c.flag(1)); });

    // Run after the call.
    handlers.on(QStringLiteral("logOutShell"), [&main](const ScriptCommand&) { main.shellExit().logOutShell(); });
    handlers.on(QStringLiteral("exitShell"), [&main](const ScriptCommand&) { main.shellExit().exitShell(); });
    handlers.on(QStringLiteral("endMainDialog"), [&main](const ScriptCommand&) { main.endMainDialog(); });
    handlers.on(QStringLiteral("openWithDefaultApp"),
                [&main](const ScriptCommand& c) { main.os().desktop->openWebAddress(QUrl::fromUserInput(c.text(0))); });
    handlers.on(QStringLiteral("removeSavedAccount"), [&main](const ScriptCommand& c) {
        if (login::CLogWnd* window = main.loginWindow())
            window->removeAccount(c.text(0));
    });

    // Pages and the overlay: each changes what the user sees, which the trace records.
    const auto onView = [&handlers, &main](const char* name, std::function<void(const ScriptCommand&)> act) {
        handlers.on(QString::fromLatin1(name), [&main, act = std::move(act)](const ScriptCommand& c) {
            act(c);
            main.traceView(c.name);
        });
    };
    PageNavigation* nav = &main.navigation();
    onView("changePage", [nav](const ScriptCommand& c) { nav->changePage(c.number(0)); });
    onView("switchPageWithLeaveCheck", [nav](const ScriptCommand& c) { nav->switchPage(c.number(0), true); });
    handlers.on(QStringLiteral("reloadPage"), [nav](const ScriptCommand& c) { nav->reloadPage(c.number(0)); });
    onView("restorePageView", [nav](const ScriptCommand&) { nav->restorePageView(); });
    onView("openOverlay", [nav](const ScriptCommand& c) { nav->openOverlay(c.text(0)); });
    onView("showUrlInOverlay", [nav](const ScriptCommand& c) { nav->openOverlay(c.text(0), false); });
    onView("closeWebPage", [nav](const ScriptCommand& c) {
        if (nav->overlayOpen())
            nav->closeOverlay(c.number(0));
    });
    onView("closeOverlayToFirstPage", [nav](const ScriptCommand&) { nav->closeOverlayToFirstPage(); });
    onView("showUserCenterPage", [&main](const ScriptCommand& c) { main.showUserCenterPage(c.text(0), c.text(1)); });
    handlers.on(QStringLiteral("runInPage"),
                [&main](const ScriptCommand& c) { main.runInPage(c.number(0), c.text(1)); });
    handlers.on(QStringLiteral("showPageDevTools"), [&main](const ScriptCommand&) { main.showPageDevTools(); });

    // The child web windows.
    handlers.on(QStringLiteral("checkOnLine"), [&main](const ScriptCommand& c) { main.requestWebDialog(c.text(0)); });
    handlers.on(QStringLiteral("closeCurrentDialog"),
                [&main](const ScriptCommand& c) { main.closeWebDialog(c.number(0)); });
    handlers.on(QStringLiteral("showMessageCentre"), [&main](const ScriptCommand&) { main.showMessageCentre(); });

    // The catalogue's apps, once the library exists (with the pages).
    const auto onApps
        = [&handlers, &main](const char* name, std::function<void(applib::AppLibrary&, const ScriptCommand&)> act) {
              handlers.on(QString::fromLatin1(name), [&main, act = std::move(act)](const ScriptCommand& c) {
                  if (applib::AppLibrary* apps = main.appLibrary())
                      act(*apps, c);
              });
          };
    onApps("requestApp", [](applib::AppLibrary& apps, const ScriptCommand& c) {
        apps.RequestApp(applib::AppEntry { c.text(0), c.text(1), c.text(2), c.text(3), c.text(4) }, c.number(5),
                        c.number(6));
    });
    onApps("installFromList", [](applib::AppLibrary& apps, const ScriptCommand& c) {
        apps.InstallFromList(c.text(0), c.number(1), c.number(2));
    });
    onApps("controlDownload", [](applib::AppLibrary& apps, const ScriptCommand& c) {
        apps.ControlDownload(c.text(0), c.number(1), c.number(2));
    });
    onApps("cancelAllDownloads",
           [](applib::AppLibrary& apps, const ScriptCommand& c) { apps.CancelAllDownloads(c.number(0)); });
    onApps("openAppFolder", [](applib::AppLibrary& apps, const ScriptCommand& c) {
        apps.OpenAppFolder(c.text(0), c.number(1), c.text(2));
    });
    onApps("launchApp", [](applib::AppLibrary& apps, const ScriptCommand& c) {
        apps.launcher().LaunchApp(c.text(0), c.text(1), c.text(2), c.text(3));
    });

    // The settings window's page saves the four switches.
    handlers.on(QStringLiteral("saveSettings"), [&main](const ScriptCommand& c) {
        main.settings().saveSettings(c.text(0), c.text(1), c.text(2), c.text(3));
    });
}

} // namespace shell

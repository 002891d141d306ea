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
                [&main](const ScriptCommand& c) { main.os().desktop->openUrl(QUrl::fromUserInput(c.text(0))); });
    handlers.on(QStringLiteral("removeSavedAccount"), [&main](const ScriptCommand& c) {
        if (login::CLogWnd* window = main.loginWindow())
            window->removeAccount(c.text(0));
    });

    // Pages and the overlay: each changes what the user sees, which the trace records.
    const auto view = [&main](const ScriptCommand& c) { main.traceView(c.name); };
    handlers.on(QStringLiteral("changePage"), [&main, view](const ScriptCommand& c) {
        main.navigation().changePage(c.number(0));
        view(c);
    });
    handlers.on(QStringLiteral("switchPageWithLeaveCheck"), [&main, view](const ScriptCommand& c) {
        main.navigation().switchPage(c.number(0), true);
        view(c);
    });
    handlers.on(QStringLiteral("reloadPage"),
                [&main](const ScriptCommand& c) { main.navigation().reloadPage(c.number(0)); });
    handlers.on(QStringLiteral("restorePageView"), [&main, view](const ScriptCommand& c) {
        main.navigation().restorePageView();
        view(c);
    });
    handlers.on(QStringLiteral("openOverlay"), [&main, view](const ScriptCommand& c) {
        main.navigation().openOverlay(c.text(0));
        view(c);
    });
    handlers.on(QStringLiteral("showUrlInOverlay"), [&main, view](const ScriptCommand& c) {
        main.navigation().openOverlay(c.text(0), false);
        view(c);
    });
    handlers.on(QStringLiteral("closeWebPage"), [&main, view](const ScriptCommand& c) {
        if (main.navigation().overlayOpen())
            main.navigation().closeOverlay(c.number(0));
        view(c);
    });
    handlers.on(QStringLiteral("closeOverlayToFirstPage"), [&main, view](const ScriptCommand& c) {
        main.navigation().closeOverlayToFirstPage();
        view(c);
    });
    handlers.on(QStringLiteral("showUserCenterPage"), [&main, view](const ScriptCommand& c) {
        main.showUserCenterPage(c.text(0), c.text(1));
        view(c);
    });
    handlers.on(QStringLiteral("runInPage"), [&main](const ScriptCommand& c) {
        if (main.pageBrowser(c.number(0)))
            main.runInPage(c.number(0), c.text(1));
    });
    handlers.on(QStringLiteral("showPageDevTools"), [&main](const ScriptCommand&) { main.showPageDevTools(); });

    // The child web windows.
    handlers.on(QStringLiteral("checkOnLine"), [&main](const ScriptCommand& c) { main.requestWebDialog(c.text(0)); });
    handlers.on(QStringLiteral("closeCurrentDialog"),
                [&main](const ScriptCommand& c) { main.closeWebDialog(c.number(0)); });
    handlers.on(QStringLiteral("showMessageCentre"), [&main](const ScriptCommand&) { main.showMessageCentre(); });

    // The catalogue's apps.
    handlers.on(QStringLiteral("requestApp"), [&main](const ScriptCommand& c) {
        if (applib::AppLibrary* apps = main.appLibrary())
            apps->RequestApp(applib::AppEntry { c.text(0), c.text(1), c.text(2), c.text(3), c.text(4) }, c.number(5),
                             c.number(6));
    });
    handlers.on(QStringLiteral("installFromList"), [&main](const ScriptCommand& c) {
        if (applib::AppLibrary* apps = main.appLibrary())
            apps->InstallFromList(c.text(0), c.number(1), c.number(2));
    });
    handlers.on(QStringLiteral("controlDownload"), [&main](const ScriptCommand& c) {
        if (applib::AppLibrary* apps = main.appLibrary())
            apps->ControlDownload(c.text(0), c.number(1), c.number(2));
    });
    handlers.on(QStringLiteral("cancelAllDownloads"), [&main](const ScriptCommand& c) {
        if (applib::AppLibrary* apps = main.appLibrary())
            apps->CancelAllDownloads(c.number(0));
    });
    handlers.on(QStringLiteral("openAppFolder"), [&main](const ScriptCommand& c) {
        if (applib::AppLibrary* apps = main.appLibrary())
            apps->OpenAppFolder(c.text(0), c.number(1), c.text(2));
    });
    handlers.on(QStringLiteral("launchApp"), [&main](const ScriptCommand& c) {
        if (applib::AppLibrary* apps = main.appLibrary())
            apps->launcher().LaunchApp(c.text(0), c.text(1), c.text(2), c.text(3));
    });

    // The settings window's page saves the four switches.
    handlers.on(QStringLiteral("saveSettings"), [&main](const ScriptCommand& c) {
        if (CSystemSetWnd* settings = main.settingsWindow())
            settings->saveSettings(c.text(0), c.text(1), c.text(2), c.text(3));
    });
}

} // namespace shell

/*
 * Registers every script command the pages can call, binding each to a part of the shell taken
 * from ShellParts. Commands registered with answer return a value to the page's call, while those
 * registered with on only act. Three helpers wrap groups: onView traces the view after acting, and
 * onApps and onPanel drop the command while the app library or user panel does not exist. Handlers
 * hold references to the parts themselves, not to the ShellParts struct, so those objects must
 * outlive the handler table.
 */
#include "shell/ShellScriptCommands.h"

#include "applib/AppLibrary.h"
#include "applib/VersionRecords.h"
#include "browser/ScriptCommandHandlers.h"
#include "login/CLogWnd.h"
#include "platform/DataDir.h"
#include "platform/DesktopOpener.h"
#include "platform/MacAddress.h"
#include "shell/CUserManagerMy.h"
#include "shell/ChildWindows.h"
#include "shell/NewsPopups.h"
#include "shell/PageBrowsers.h"
#include "shell/ShellExit.h"
#include "shell/ShellParts.h"
#include "widgets/CNoticeTwoSelect.h"

#include <QUrl>

#include <functional>

namespace shell {

using browser::ScriptCommand;

void ShellScriptCommands::install(browser::ScriptCommandHandlers& handlers, const ShellParts& parts)
{
    // These references are captured by the handlers below, while the struct itself need not
    // outlive this call.
    ShellControl& control = parts.control;
    PageBrowsers& pages = parts.pages;
    ChildWindows& windows = parts.windows;
    platform::DesktopOpener& desktop = parts.desktop;
    // Answered inside the page's call.
    handlers.answer(QStringLiteral("installedVersionsText"), {}, [](const ScriptCommand&) {
        // The text is built anew from the data directory on each call, not cached.
        return QVariant(applib::VersionRecords::installedVersionsText(platform::DataDir::path()));
    });
    handlers.answer(QStringLiteral("macAddressText"), {},
                    [](const ScriptCommand&) { return QVariant(platform::MacAddress::text()); });
    // The question blocks until answered, and its yes/no answer becomes the page call's value; the
    // dialog is parented to the login window, which may be null.
    handlers.answer(QStringLiteral("askForceLogin"), {}, [&control](const ScriptCommand&) {
        return QVariant(
            widgets::CNoticeTwoSelect::ask(QStringLiteral("账号已登陆，是否强制登陆!"), control.loginWindow()));
    });
    handlers.on(QStringLiteral("loginStep"), { "userInfo", "keepPassword", "autoLogin" },
                [&control](const ScriptCommand& c) {
                    // While no login window exists, the step is dropped silently.
                    if (login::CLogWnd* window = control.loginWindow())
                        window->loginStep(c.text("userInfo"), c.number("keepPassword"), c.number("autoLogin"));
                });
    handlers.on(QStringLiteral("setStartPage"), { "page", "loadWaitOff" }, [&pages](const ScriptCommand& c) {
        // The page number is passed on unchecked; setStartPage decides what it accepts.
        pages.navigation().setStartPage(c.number("page"), c.flag("loadWaitOff"));
    });

    // Run after the call.
    handlers.on(QStringLiteral("logOutShell"), {},
                [&control](const ScriptCommand&) { control.shellExit().logOutShell(); });
    // Like logOutShell above, this ends the process, so nothing registered runs after it.
    handlers.on(QStringLiteral("exitShell"), {}, [&control](const ScriptCommand&) { control.shellExit().exitShell(); });
    handlers.on(QStringLiteral("endMainDialog"), {}, [&control](const ScriptCommand&) { control.endMainDialog(); });
    // QUrl::fromUserInput accepts addresses without a scheme as well as full URLs.
    handlers.on(QStringLiteral("openWithDefaultApp"), { "address", "maximised" },
                [&desktop](const ScriptCommand& c) { desktop.openWebAddress(QUrl::fromUserInput(c.text("address"))); });
    handlers.on(QStringLiteral("removeSavedAccount"), { "account" }, [&control](const ScriptCommand& c) {
        if (login::CLogWnd* window = control.loginWindow())
            window->removeAccount(c.text("account"));
    });

    // Pages and the overlay: each changes what the user sees, which the trace records.
    using ValueNames = browser::ScriptCommandHandlers::ValueNames;
    // The action runs first and the trace second, so the trace records the view after the change,
    // under the command's name.
    const auto onView
        = [&handlers, &pages](const char* name, ValueNames values, std::function<void(const ScriptCommand&)> act) {
              handlers.on(QString::fromLatin1(name), values, [&pages, act = std::move(act)](const ScriptCommand& c) {
                  act(c);
                  pages.traceView(c.name);
              });
          };
    // The navigation object is captured by pointer and must outlive the handlers.
    PageNavigation* nav = &pages.navigation();
    onView("changePage", { "page" }, [nav](const ScriptCommand& c) { nav->changePage(c.number("page")); });
    onView("switchPageWithLeaveCheck", { "page" },
           [nav](const ScriptCommand& c) { nav->switchPage(c.number("page"), true); });
    // This value is a reload kind, not a page number; reloadPage decides what each kind does, and
    // unlike its neighbours this command is not traced.
    handlers.on(QStringLiteral("reloadPage"), { "page" },
                [nav](const ScriptCommand& c) { nav->reloadPage(c.number("page")); });
    onView("restorePageView", {}, [nav](const ScriptCommand&) { nav->restorePageView(); });
    onView("openOverlay", { "url" }, [nav](const ScriptCommand& c) { nav->openOverlay(c.text("url")); });
    // False keeps the current page visible under the overlay.
    onView("showUrlInOverlay", { "url" }, [nav](const ScriptCommand& c) { nav->openOverlay(c.text("url"), false); });
    // With no overlay open nothing happens, but the command is still traced.
    onView("closeWebPage", { "code" }, [nav](const ScriptCommand& c) {
        if (nav->overlayOpen())
            nav->closeOverlay(c.number("code"));
    });
    onView("closeOverlayToFirstPage", {}, [nav](const ScriptCommand&) { nav->closeOverlayToFirstPage(); });
    onView("showUserCenterPage", { "subPath", "clipboard" },
           [&pages](const ScriptCommand& c) { pages.showUserCenterPage(c.text("subPath"), c.text("clipboard")); });
    handlers.on(QStringLiteral("runInPage"), { "page", "script" },
                [&pages](const ScriptCommand& c) { pages.runInPage(c.number("page"), c.text("script")); });
    handlers.on(QStringLiteral("showPageDevTools"), {}, [&pages](const ScriptCommand&) { pages.showPageDevTools(); });

    // The child web windows.
    handlers.on(QStringLiteral("checkOnLine"), { "description" },
                [&windows](const ScriptCommand& c) { windows.requestWebDialog(c.text("description")); });
    handlers.on(QStringLiteral("closeCurrentDialog"), { "code" },
                [&windows](const ScriptCommand& c) { windows.closeWebDialog(c.number("code")); });
    handlers.on(QStringLiteral("showMessageCentre"), {},
                [&windows](const ScriptCommand&) { windows.showMessageCentre(); });

    // The catalogue's apps, once the library exists (with the pages).
    const auto onApps
        = [&handlers, apps = parts.apps](const char* name, ValueNames values,
                                         std::function<void(applib::AppLibrary&, const ScriptCommand&)> act) {
              // The library is looked up on every call, so an app command that arrives before the
              // pages exist is dropped without error.
              handlers.on(QString::fromLatin1(name), values, [apps, act = std::move(act)](const ScriptCommand& c) {
                  if (applib::AppLibrary* library = apps())
                      act(*library, c);
              });
          };
    // The kind is converted through appKindOf, while the mode is cast directly from the page's
    // number.
    const auto kind = [](const ScriptCommand& c) { return applib::appKindOf(c.number("kind")); };
    const auto mode = [](const ScriptCommand& c) { return static_cast<applib::RequestMode>(c.number("mode")); };
    onApps("requestApp", { "id", "name", "exeFileName", "downloadUrl", "version", "mode", "kind" },
           [kind, mode](applib::AppLibrary& apps, const ScriptCommand& c) {
               // The entry's fields are filled in the order id, name, executable file name,
               // download address, version.
               apps.RequestApp(applib::AppEntry { c.text("id"), c.text("name"), c.text("exeFileName"),
                                                  c.text("downloadUrl"), c.text("version") },
                               mode(c), kind(c));
           });
    onApps("installFromList", { "list", "mode", "kind" },
           [kind, mode](applib::AppLibrary& apps, const ScriptCommand& c) {
               apps.InstallFromList(c.text("list"), mode(c), kind(c));
           });
    onApps("controlDownload", { "id", "control", "kind" }, [kind](applib::AppLibrary& apps, const ScriptCommand& c) {
        apps.ControlDownload(c.text("id"), static_cast<applib::DownloadControl>(c.number("control")), kind(c));
    });
    onApps("cancelAllDownloads", { "kind" },
           [kind](applib::AppLibrary& apps, const ScriptCommand& c) { apps.CancelAllDownloads(kind(c)); });
    onApps("openAppFolder", { "id", "kind", "exeFileName" }, [kind](applib::AppLibrary& apps, const ScriptCommand& c) {
        apps.OpenAppFolder(c.text("id"), kind(c), c.text("exeFileName"));
    });
    onApps("launchApp", { "id", "exeFileName", "parameters", "coins" },
           [](applib::AppLibrary& apps, const ScriptCommand& c) {
               // Launching goes through the library's launcher and takes no kind, unlike the other
               // app commands.
               apps.launcher().LaunchApp(c.text("id"), c.text("exeFileName"), c.text("parameters"), c.text("coins"));
           });

    // The news popup of the pages, and the user panel once it exists.
    NewsPopups& news = parts.news;
    // The news popups are always present, so this needs no null check.
    handlers.on(QStringLiteral("showScriptMessages"), { "messages" },
                [&news](const ScriptCommand& c) { news.showScript(c.text("messages")); });
    const auto onPanel
        = [&handlers, panel = parts.panel](const char* name, ValueNames values,
                                           std::function<void(CUserManagerMy&, const ScriptCommand&)> act) {
              // As with the apps, the panel is looked up per call and the command is dropped while
              // it does not exist.
              handlers.on(QString::fromLatin1(name), values, [panel, act = std::move(act)](const ScriptCommand& c) {
                  if (CUserManagerMy* p = panel())
                      act(*p, c);
              });
          };
    onPanel("setTopData", { "data" },
            [](CUserManagerMy& p, const ScriptCommand& c) { p.SetLevelAndScore(c.text("data")); });
    onPanel("refreshUserInfo", { "userInfo" },
            [](CUserManagerMy& p, const ScriptCommand& c) { p.RefreshUserInfo(c.text("userInfo")); });
    onPanel("setCoins", { "coins" }, [](CUserManagerMy& p, const ScriptCommand& c) { p.SetCoins(c.text("coins")); });

    // The settings window's page saves the four switches.
    handlers.on(QStringLiteral("saveSettings"), { "autostart", "autoLogin", "cancelRemind", "tipCheck" },
                [&windows](const ScriptCommand& c) {
                    // The four switches are passed on as the page's text, with no conversion here.
                    windows.saveSettings(c.text("autostart"), c.text("autoLogin"), c.text("cancelRemind"),
                                         c.text("tipCheck"));
                });
}

} // namespace shell

#include "shell/ShellScriptCommands.h"

#include "applib/VersionRecords.h"
#include "browser/ScriptCommandHandlers.h"
#include "login/CLogWnd.h"
#include "platform/DataDir.h"
#include "platform/MacAddress.h"
#include "shell/CPelmoraDlg.h"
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
        widgets::CNoticeTwoSelect question(&main);
        question.setText(QStringLiteral("账号已登陆，是否强制登陆!"));
        question.DoModal();
        return QVariant(question.resultText() == QLatin1String("ok"));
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
}

} // namespace shell

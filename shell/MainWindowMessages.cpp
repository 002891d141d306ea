/*
 * Binds each message id on the main window's message map to a handler built from the Parts bundle,
 * so session events, exit steps and page requests reach the main window's objects. Handlers hold
 * raw pointers to the Parts objects, or copies of its callables, so those objects must outlive the
 * map. The displaced handler asks a modal question and then always ends this run.
 */
#include "shell/MainWindowMessages.h"

#include "account/UserSettings.h"
#include "applib/AppLibrary.h"
#include "login/CLogWndHad.h"
#include "platform/DataDir.h"
#include "platform/MessageIds.h"
#include "platform/MessageMap.h"
#include "platform/Trace.h"
#include "shell/ChildWindows.h"
#include "shell/MainSessionEvents.h"
#include "shell/NewsPopups.h"
#include "shell/NoticeQueue.h"
#include "shell/ShellExit.h"

#include <QVariant>

namespace shell {

namespace {

// Adapts a handler without arguments to the map's signature: both parameters are ignored and the
// answer is always 0.
platform::MessageMap::Handler plain(std::function<void()> handler)
{
    return [handler = std::move(handler)](quintptr, const QVariant&) {
        handler();
        return qintptr(0);
    };
}

} // namespace

void MainWindowMessages::wire(platform::MessageMap& map, const Parts& parts)
{
    using namespace platform::msg;
    NoticeQueue* notices = &parts.notices;
    ChildWindows* windows = &parts.windows;
    NewsPopups* news = &parts.news;
    map.on(kShowMainWindow, plain(parts.showRequest));
    // The exit worker, just before the process ends.
    map.on(kShutdownBrowser, plain([] { platform::Trace::event(QStringLiteral("shutdown-browser")); }));
    // A LoginSession answer on the running session.
    map.on(kSessionNotice, [](quintptr operation, const QVariant&) {
        platform::Trace::event(QStringLiteral("session-notice"), QString::number(operation));
        return qintptr(0);
    });
    map.on(kSessionDisplaced, plain([parts] { displaced(parts); }));
    // A session command with a member of the wrong type: one notice, and the session goes on
    // reading once it is closed.
    map.on(kSessionBadMember, plain([notices, session = parts.session] {
               // The close callback re-arms MainSessionEvents so the next bad command can post
               // again; when session() gives null, nothing is re-armed.
               notices->show(QStringLiteral("发送数据失败，请检查网络连接是否正常."), [session] {
                   if (MainSessionEvents* events = session())
                       events->badMemberNoticeClosed();
               });
           }));
    // The variant carries the command text posted by onPushMessages; NewsPopups parses it.
    map.on(kPushMessages, [news](quintptr, const QVariant& command) {
        platform::Trace::event(QStringLiteral("push-messages"), QString::fromUtf8(command.toByteArray()));
        news->showPushed(command.toByteArray());
        return qintptr(0);
    });
    // CheckOnLine, once the page's call returned.
    map.on(kOpenOnlineDialog, plain([windows] { windows->openWebDialog(); }));
    map.on(kOpenChildWindow, plain([windows] { windows->openChildWindow(); }));
    // The launched apps, at exit and logout.
    map.on(kTerminateApps, plain([apps = parts.apps] {
               platform::Trace::event(QStringLiteral("close-launched-apps"));
               // apps() gives null before the pages exist; then nothing is closed or stopped.
               if (applib::AppLibrary* library = apps())
                   library->launcher().CloseLaunchedApps();
           }));
    map.on(kStopAllDownloads, plain([apps = parts.apps] {
               if (applib::AppLibrary* library = apps())
                   library->StopAllAppDownloads();
           }));
}

void MainWindowMessages::displaced(const Parts& parts)
{
    platform::Trace::event(QStringLiteral("displaced"));
    login::CLogWndHad question(parts.window);
    question.setLines(QStringLiteral("账号已在另一地点登录"), QStringLiteral("点击\"确定\"输入密码重新登录"),
                      QStringLiteral("点击\"取消\"放弃本次登录"));
    question.DoModal();
    // Only an "ok" answer stores the log-out flag in the user settings under the data directory
    // and logs out; any other answer goes straight on to the exit.
    if (question.resultText() == QLatin1String("ok")) {
        account::UserSettings(platform::DataDir::path()).setLogOut(true);
        parts.exit.logOutShell();
    }
    // Both paths end here: the user panel is removed before exitShell, whatever was answered.
    parts.removeUserPanel();
    parts.exit.exitShell();
}

} // namespace shell

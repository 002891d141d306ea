/*
 * Both exits run one sequence in finish, differing only in the restarter launch. The steps are:
 * trace, remove the tray icon, post the browser shut-down from a worker, sleep, close the session,
 * optionally start the restarter, then end the process.
 */
#include "shell/ShellExit.h"

#include "platform/ExeDir.h"
#include "platform/MessageIds.h"
#include "platform/MessageMap.h"
#include "platform/Process.h"
#include "platform/Trace.h"

#include <QCoreApplication>
#include <QThread>

#include <thread>

namespace shell {

ShellExit::ShellExit(platform::MessageMap* mainWindow)
    : m_mainWindow(mainWindow)
{
}

void ShellExit::exitShell()
{
    finish(false);
}

void ShellExit::logOutShell()
{
    finish(true);
}

void ShellExit::finish(bool restart)
{
    platform::Trace::event(restart ? QStringLiteral("logout-shell") : QStringLiteral("exit-shell"));
    if (m_removeTrayIcon)
        m_removeTrayIcon();
    if (m_mainWindow) {
        platform::MessageMap* target = m_mainWindow;
        // The message is posted from a detached thread, and this thread goes on to the sleep below
        // without waiting for it.
        std::thread([target] { target->post(platform::msg::kShutdownBrowser); }).detach();
    }
    // Blocks the calling thread for m_shutdownWaitMs, which is 500 unless a test set it shorter.
    QThread::msleep(static_cast<unsigned long>(m_shutdownWaitMs));
    if (m_closeSession)
        m_closeSession();
    if (restart) {
        if (m_startRestarter) {
            m_startRestarter();
        } else {
            // The default restarter is the kavren-relogin executable beside this one, started in
            // the executable's directory with this process's id as its only argument.
            const QString relogin
                = platform::ExeDir::file(platform::Process::executableName(QStringLiteral("kavren-relogin")));
            platform::Process::startDetached(relogin, { QString::number(QCoreApplication::applicationPid()) },
                                             platform::ExeDir::path());
        }
    }
    if (m_endProcess)
        m_endProcess(0);
    // Reached if the m_endProcess hook returns, so finish still never returns as its [[noreturn]]
    // promises.
    platform::Process::endNow(0);
}

} // namespace shell

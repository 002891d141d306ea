#pragma once

#include <functional>

namespace platform {
class MessageMap;
}

namespace shell {

// The two ways out of the running shell. Both remove the tray icon, have a worker post the
// browser shut-down message to the main window, wait 500 ms, close the session socket and end
// the process with exit code 0. LogOutShell also starts the restarter, which brings the
// updater (and with it the login window) back once this process is gone.
class ShellExit
{
public:
    explicit ShellExit(platform::MessageMap* mainWindow);

    void setRemoveTrayIcon(std::function<void()> step) { m_removeTrayIcon = std::move(step); }
    void setCloseSession(std::function<void()> step) { m_closeSession = std::move(step); }
    // How the process ends and how the restarter starts; tests observe them instead.
    void setEndProcess(std::function<void(int exitCode)> end) { m_endProcess = std::move(end); }
    void setStartRestarter(std::function<void()> start) { m_startRestarter = std::move(start); }

    // The wait between asking the browsers to shut down and ending the process; tests shorten it.
    static constexpr int kShutdownWaitMs = 500;
    void setShutdownWaitMs(int ms) { m_shutdownWaitMs = ms; }

    [[noreturn]] void exitShell();
    [[noreturn]] void logOutShell();

private:
    [[noreturn]] void finish(bool restart);

    platform::MessageMap* m_mainWindow;
    std::function<void()> m_removeTrayIcon;
    std::function<void()> m_closeSession;
    std::function<void(int)> m_endProcess;
    std::function<void()> m_startRestarter;
    int m_shutdownWaitMs = kShutdownWaitMs;
};

} // namespace shell

#pragma once

#include "platform/SingleInstance.h"

#include <QString>

namespace updater {

// What the user starts: single instance, service address, version check, then the update
// dialog or the hand-over to the shell. Every path ends the process.
class CkavrenupApp
{
public:
    // What the start-up does, from what it finds.
    enum class Start {
        AlreadyRunning, // another updater of this user runs: end quietly
        ShellMissing, // "缺失主程序…", then the support site
        ShellUnreadable, // "您没有读取文件 … 的权限."
        HandOver // start the shell with "/start"
    };
    static Start decide(platform::SingleInstance::Result instance, bool shellExists, bool shellReadable);

    // Returns the exit code of the paths that do not end the process themselves.
    int initInstance();

    // Hands over to the shell, which decide() found readable: the command line is the shell's
    // quoted path followed by " /start". Ends the process (exit code 1).
    static void startShell(const QString& shellPath);
    static QString shellCommandLine(const QString& shellPath);
};

} // namespace updater

#pragma once

#include "platform/SingleInstance.h"

#include <QString>

namespace session {
struct UpdateCheckAnswer;
}

namespace updater {

// What the user starts: single instance, service address, version check, then the update
// dialog or the hand-over to the shell. Every path ends the process.
class CkavrenupApp
{
public:
    // What the start-up does when no update is offered, from what it finds.
    enum class Start {
        AlreadyRunning, // another updater of this user runs: end quietly
        ShellMissing, // "缺失主程序…", then the support site
        ValidationFailed, // "客户端验证失败…", then the support site
        ShellUnreadable, // "您没有读取文件 … 的权限."
        HandOver // start the shell with "/start"
    };
    static Start decide(platform::SingleInstance::Result instance, bool shellExists, bool validated,
                        bool shellReadable);

    // Returns the exit code of the paths that do not end the process themselves.
    int initInstance();

    // Hands over to the shell: the command line is the shell's quoted path followed by
    // " /start". A shell that is not there: returns; one that cannot be read: its message and
    // exit code 1; else ends the process (exit code 1).
    static void startShell(const QString& shellPath);
    static QString shellCommandLine(const QString& shellPath);

    // The value the request's "ClientMD5" carries: the MD5 of the shell program's bytes, as 32
    // lowercase hexadecimal digits (empty when it cannot be read). The service knows the digest
    // of each shell it shipped and so can tell a changed or foreign program. Reading the whole
    // program costs most of the updater's start, so the digest is kept in "boxupdate.ini" of
    // the data folder with the program's size and change time, and taken from there while
    // they are the same.
    static QString clientDigest(const QString& shellPath, const QString& dataDir);

    // The answer's update address, kept in "boxupdate.ini" of the data folder (section "url").
    static void keepUpdateUrl(const QString& dataDir, const QString& url);

    // How an offered update reaches the program folder.
    enum class Route {
        RunPackage, // the folder is the user's: the package (the vendor's installer) is run
        OpenWithDesktop, // a system install and a Debian package: the desktop's installer takes it
        PackageManager // a system install and any other package: the user updates through the
                       // system's package manager
    };
    // A system install is one whose program folder the user cannot write (the data folder is
    // then elsewhere); only root can change it.
    static Route routeFor(bool systemInstall, const QString& updateUrl);

    // Where the update package is saved: the data folder; a Debian package keeps its ".deb", by
    // which the desktop knows it.
    static QString packagePath(const QString& dataDir, Route route = Route::RunPackage);
};

} // namespace updater

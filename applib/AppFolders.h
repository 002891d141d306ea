#pragma once

#include "applib/AppKind.h"

#include <QString>

namespace platform {
class DesktopOpener;
class ProcessTable;
} // namespace platform

namespace applib {

// Where the catalogue apps live in the data folder:
//   <data>/Applib/<Id>/<ExeFileName>      kind 1 (the program's system name: no suffix on Linux)
//   <data>/WeApplib/<Id>/<ExeFileName>    kind 2
//   <data>/<kind folder>/<Name>.rar       the download archive while it is on its way
// and the tools that work on those folders.
class AppFolders
{
public:
    explicit AppFolders(QString dataDir);

    const QString& dataDir() const { return m_dataDir; }
    QString kindFolder(AppKind kind) const;
    QString appFolder(AppKind kind, const QString& id) const;
    QString appExecutable(AppKind kind, const QString& id, const QString& exeFileName) const;
    QString archivePath(AppKind kind, const QString& name) const;

    // One folder-entry name: not empty, no separator ('/' or '\\'), no control character, not
    // "." or "..".
    static bool isPlainName(const QString& name);
    // A plain name that does not start with '.': the names beside an app folder that start
    // with one (staging folders, journals) belong to the library.
    static bool isAppName(const QString& name);
    // A relative path of plain names (separated by '/' or '\\') that stays inside its folder.
    static bool isInsidePath(const QString& path);

    // Deletes an app folder with everything in it; never follows a link out of it (a link is
    // removed, its target is kept). True when nothing is left at `path`.
    static bool RemoveAppFolder(const QString& path);

    // What showing an app in the file manager comes to: the executable, revealed so the file
    // manager can select it, when it exists; else the first folder that exists of the app
    // folder, the kind folder and the data folder.
    struct OpenTarget
    {
        enum class Action { RevealFile, OpenFolder };
        Action action = Action::OpenFolder;
        QString path;
        // Opened instead when the file manager cannot reveal a file.
        QString folder;
    };
    OpenTarget openTarget(const QString& id, AppKind kind, const QString& exeFileName) const;
    // Shows the app as openTarget says, through the desktop.
    void OpenAppFolder(const QString& id, AppKind kind, const QString& exeFileName,
                       platform::DesktopOpener& desktop) const;

    // Ends running copies of the app: only processes whose program is the app's executable in
    // its own folder, never a program of the same name elsewhere. Bounded: a few passes, the
    // first polite, later ones forced. Returns how many processes were signalled.
    int KillRunningApp(const QString& id, const QString& exeFileName, AppKind kind,
                       platform::ProcessTable& processes) const;

private:
    QString m_dataDir;
};

} // namespace applib

#pragma once

#include "applib/AppFolders.h"
#include "applib/AppServices.h"
#include "applib/LaunchedApps.h"

#include <QString>
#include <QStringList>
#include <QUrl>

namespace applib {

class AppLibraryHost;

// Starts installed kind-1 apps for the catalogue page and remembers them, so the shell can end
// them at logout and exit.
class AppLauncher
{
public:
    AppLauncher(AppLibraryHost& host, const AppServices& services);

    // The page's launch command. Checks the runtime (skipped for Ids "26" and "27"; when it is
    // missing the user is told and nothing starts); a missing program is reported to the page
    // with errorMsg and still recorded; a program that is there but cannot be read and written
    // offers the support site's help page and records nothing; Id "27" is opened through the
    // desktop; any other app is started on its own (its folder as working folder), falling back
    // to the desktop when it cannot start. Ids "44" and "21" get "/s" for any non-empty
    // parameters. A non-empty coin text (not for "26") goes to the user panel.
    // Runs on the page-command thread (it may ask a question there).
    void LaunchApp(const QString& id, const QString& exeFileName, const QString& parameters, const QString& coinText);

    // Starts a freshly installed program (the catalogue's runtime installer) on a download
    // worker: nothing when it is missing; the help-page question, handed to the page-command
    // thread, when it is locked.
    void RunAppExecutable(const QString& id, const QString& exeFileName, const QString& parameters);

    // Ends every launched app: only processes whose program lies in that app's folder.
    void CloseLaunchedApps();

    QList<LaunchedApps::Entry> launchedApps() const { return m_launched.entries(); }

    // The command line of a launch: the bare program path without parameters, else the path
    // in double quotes, a blank and the parameters ("/s" for Ids "44" and "21").
    static QString commandLine(const QString& id, const QString& program, const QString& parameters);
    // The program's arguments: the parameters of that command line split as a shell splits
    // words (blanks separate, double quotes group).
    static QStringList arguments(const QString& id, const QString& parameters);

    static QString runtimeMissingText();
    static QString missingProgramText(const QString& program);
    QUrl helpPage() const;

private:
    // Starts the program on its own; false when it could not be started.
    bool start(const QString& program, const QStringList& arguments, const QString& folder);
    // The question about a locked program; on 确定 the help page opens.
    void offerHelpPage(const QString& program);

    AppLibraryHost& m_host;
    AppServices m_services;
    AppFolders m_folders;
    LaunchedApps m_launched;
};

} // namespace applib

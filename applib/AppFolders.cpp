/*
 * Builds paths under the data folder for each app kind and id, and checks names coming from the
 * page before they are used in those paths. isPlainName accepts a single entry name and
 * isInsidePath a relative path made of such names. openTarget and KillRunningApp validate the id
 * and executable name first, then fall back or do nothing when the checks fail. The actions
 * themselves go through the desktop opener or process table passed in.
 */
#include "applib/AppFolders.h"

#include "applib/AppKind.h"
#include "applib/TreeRemoval.h"
#include "platform/DesktopOpener.h"
#include "platform/Process.h"
#include "platform/ProcessTable.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace applib {

AppFolders::AppFolders(QString dataDir)
    : m_dataDir(std::move(dataDir))
{
}

QString AppFolders::kindFolder(AppKind kind) const
{
    return m_dataDir + QLatin1Char('/') + kindFolderName(kind);
}

QString AppFolders::appFolder(AppKind kind, const QString& id) const
{
    return kindFolder(kind) + QLatin1Char('/') + id;
}

QString AppFolders::appExecutable(AppKind kind, const QString& id, const QString& exeFileName) const
{
    QString relative = exeFileName;
    // Backslashes in the page's names become '/', so bin\app.exe becomes bin/app.exe before
    // Process::executableName is applied.
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return appFolder(kind, id) + QLatin1Char('/') + platform::Process::executableName(relative);
}

QString AppFolders::archivePath(AppKind kind, const QString& name) const
{
    return kindFolder(kind) + QLatin1Char('/') + name + QStringLiteral(".rar");
}

bool AppFolders::isPlainName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    return std::none_of(name.begin(), name.end(), [](QChar c) {
        return c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7F;
    });
}

bool AppFolders::isAppName(const QString& name)
{
    return isPlainName(name) && !name.startsWith(QLatin1Char('.'));
}

bool AppFolders::isInsidePath(const QString& path)
{
    if (path.isEmpty())
        return false;
    // Splits on either separator. An empty part, as from a leading, trailing or doubled separator,
    // fails isPlainName, so /x, x/ and a//b are refused, as is any . or .. part.
    const QStringList parts = path.split(QRegularExpression(QStringLiteral("[/\\\\]")));
    for (const QString& part : parts) {
        if (!isPlainName(part))
            return false;
    }
    return true;
}

bool AppFolders::RemoveAppFolder(const QString& path)
{
    return TreeRemoval::removeTree(path);
}

AppFolders::OpenTarget AppFolders::openTarget(const QString& id, AppKind kind, const QString& exeFileName) const
{
    const QString app = appFolder(kind, id);
    const QString exe = appExecutable(kind, id, exeFileName);
    OpenTarget target;
    // Revealing is chosen only when the id is plain, the app folder exists, and the executable
    // name stays inside it and names an existing file.
    if (isPlainName(id) && QFileInfo(app).isDir() && isInsidePath(exeFileName) && QFileInfo(exe).isFile()) {
        target.action = OpenTarget::Action::RevealFile;
        target.path = exe;
        target.folder = app;
        return target;
    }
    target.action = OpenTarget::Action::OpenFolder;
    if (isPlainName(id) && QFileInfo(app).isDir())
        target.path = app;
    else if (QFileInfo(kindFolder(kind)).isDir())
        target.path = kindFolder(kind);
    else
        target.path = m_dataDir;
    target.folder = target.path;
    return target;
}

void AppFolders::OpenAppFolder(const QString& id, AppKind kind, const QString& exeFileName,
                               platform::DesktopOpener& desktop) const
{
    const OpenTarget target = openTarget(id, kind, exeFileName);
    // If revealing fails, the folder stored with the target is opened instead.
    if (target.action == OpenTarget::Action::RevealFile && desktop.revealFile(target.path))
        return;
    desktop.openFolder(target.folder);
}

int AppFolders::KillRunningApp(const QString& id, const QString& exeFileName, AppKind kind,
                               platform::ProcessTable& processes) const
{
    // Invalid names signal nothing, and without an app folder there is no folder to match
    // processes against.
    if (!isPlainName(id) || !isInsidePath(exeFileName))
        return 0;
    const QString folder = appFolder(kind, id);
    if (!QFileInfo(folder).isDir())
        return 0;
    QString image = exeFileName;
    image.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return processes.terminateInFolder(folder, platform::Process::executableName(image));
}

} // namespace applib

/*
 * Starts catalogue apps from their folders under the data folder and remembers what was launched
 * so CloseLaunchedApps can end those processes later. Both launch paths use the Applib kind.
 * LaunchApp checks the names, the runtime, and whether the executable exists and is readable and
 * writable. It then starts the program detached with arguments from arguments(), or asks the
 * desktop to open the file. Problems reach the user through the host, either as a page error
 * script or as a question that can lead to the help page.
 */
#include "applib/AppLauncher.h"

#include "applib/AppKind.h"
#include "applib/AppLibraryHost.h"
#include "applib/AppPageCalls.h"
#include "applib/AppServices.h"
#include "platform/DesktopOpener.h"
#include "platform/Process.h"
#include "platform/RuntimeCheck.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <unistd.h>

namespace applib {

namespace {

bool skipsRuntimeCheck(const QString& id)
{
    return id == QLatin1String("26") || id == QLatin1String("27");
}

bool readableAndWritable(const QString& path)
{
    // access() checks the process's real user and group against the file's permissions.
    return ::access(QFile::encodeName(path).constData(), R_OK | W_OK) == 0;
}

// The installers that take "/s" (silent) whatever parameters the page gives.
bool isSilentInstaller(const QString& id)
{
    return id == QLatin1String("44") || id == QLatin1String("21");
}

} // namespace

AppLauncher::AppLauncher(AppLibraryHost& host, const AppServices& services)
    : m_host(host)
    , m_services(services)
    , m_folders(services.dataDir)
{
}

QString AppLauncher::runtimeMissingText()
{
    return QStringLiteral("您未安装.NET4.0运行环境无法使用软件，请在软件列表中下载安装 “微软.NET4.0安装程序”，"
                          "若有更高版本请用软件列表中 “微软.NET卸载工具” 卸载后，重新安装.NET4.0");
}

QString AppLauncher::missingProgramText(const QString& program)
{
    return QStringLiteral("文件 %1 不存在，点击“确定”查看解决方法").arg(program);
}

QUrl AppLauncher::helpPage() const
{
    return QUrl(m_services.supportSite).resolved(QUrl(QStringLiteral("/group/1/thread/3")));
}

// Example: program /a/x with parameters -v gives "/a/x" -v, while for ids 44 and 21 the page's
// parameters are replaced by /s. With no parameters the program path is returned unquoted and no
// /s is added.
QString AppLauncher::commandLine(const QString& id, const QString& program, const QString& parameters)
{
    if (parameters.isEmpty())
        return program;
    return QLatin1Char('"') + program + QStringLiteral("\" ")
        + (isSilentInstaller(id) ? QStringLiteral("/s") : parameters);
}

QStringList AppLauncher::arguments(const QString& id, const QString& parameters)
{
    if (parameters.isEmpty())
        return {};
    if (isSilentInstaller(id))
        return { QStringLiteral("/s") };
    // splitCommand honours quotes, so "a b" c gives the two arguments a b and c.
    return QProcess::splitCommand(parameters);
}

bool AppLauncher::start(const QString& program, const QStringList& arguments, const QString& folder)
{
    return platform::Process::startDetached(program, arguments, folder);
}

void AppLauncher::offerHelpPage(const QString& program)
{
    if (m_host.askQuestion(missingProgramText(program)))
        m_services.desktop.openUrl(helpPage());
}

void AppLauncher::LaunchApp(const QString& id, const QString& exeFileName, const QString& parameters,
                            const QString& coinText)
{
    if (!AppFolders::isPlainName(id) || !AppFolders::isInsidePath(exeFileName))
        return;
    if (!skipsRuntimeCheck(id) && !m_services.runtime.hasDotNet4()) {
        m_host.askQuestion(runtimeMissingText());
        return;
    }
    const AppKind kind = AppKind::Applib;
    const QString program = m_folders.appExecutable(kind, id, exeFileName);
    const QString folder = m_folders.appFolder(kind, id);
    const QStringList args = arguments(id, parameters);

    // A missing program is reported to the page as an error, and processing continues to the
    // bookkeeping below; only the permission case returns early.
    if (!QFileInfo(program).isFile()) {
        m_host.runCatalogueScript(AppPageCalls::errorMsg(missingProgramText(program)));
    } else if (!readableAndWritable(program)) {
        offerHelpPage(program);
        return;
    } else if (id == QLatin1String("27")) {
        m_services.desktop.openUrl(QUrl::fromLocalFile(program));
    } else if (!start(program, args, folder)) {
        m_services.desktop.openUrl(QUrl::fromLocalFile(program));
    }

    m_launched.add({ id, exeFileName, kind });
    // Coins are updated for every id but 26, and only when the page sent text.
    if (id != QLatin1String("26") && !coinText.isEmpty())
        m_host.setUserCoins(coinText);
}

void AppLauncher::RunAppExecutable(const QString& id, const QString& exeFileName, const QString& parameters)
{
    // Same name checks as LaunchApp, but a missing program is ignored without telling the page.
    if (!AppFolders::isPlainName(id) || !AppFolders::isInsidePath(exeFileName))
        return;
    const AppKind kind = AppKind::Applib;
    const QString program = m_folders.appExecutable(kind, id, exeFileName);
    if (!QFileInfo(program).isFile())
        return;
    if (!readableAndWritable(program)) {
        // On a worker: the question belongs to the page-command thread. The task holds values
        // and the host's and desktop's addresses only.
        AppLibraryHost* host = &m_host;
        platform::DesktopOpener* desktop = &m_services.desktop;
        const QString text = missingProgramText(program);
        const QUrl help = helpPage();
        m_host.runOnPageThread([host, desktop, text, help] {
            if (host->askQuestion(text))
                desktop->openUrl(help);
        });
        return;
    }
    // The installer runs without parameters, as it always did.
    Q_UNUSED(parameters);
    if (!start(program, {}, m_folders.appFolder(kind, id)))
        m_services.desktop.openUrl(QUrl::fromLocalFile(program));
}

void AppLauncher::CloseLaunchedApps()
{
    // Each entry is ended through KillRunningApp, which matches only the app's executable in its
    // own folder.
    for (const LaunchedApps::Entry& entry : m_launched.entries())
        m_folders.KillRunningApp(entry.id, entry.exeFileName, entry.kind, m_services.processes);
}

} // namespace applib

/*
 * Sets up and drives a whole shell test run. The constructor needs the staged programs and the
 * display to be ready. It then starts the dev service, points the staged environment at that
 * service and at the X display, and creates a PageControl on the service's URL. ok() reports
 * whether all of this worked, and the other methods assume it did. startLoggedIn brings the shell
 * to its main window, which click, clickPage and the menu helpers then address by fixed
 * coordinates. Most steps mark the trace first and wait only for lines after that mark.
 */
#include "tests/support/ShellSession.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <cstdio>

namespace testsupport {

const QByteArray ShellSession::kAutoLoginAccount
    = "{\"userinfolist\":[{\"LoginTime\":\"20261201090000\",\"UserImgUrl\":\"\",\"account\":\"13800000001\","
      "\"isAutoLogin\":\"1\",\"isKeepPwd\":\"1\",\"password\":\"kavren123\"}]}\n";

namespace {
// startLoggedIn waits for a page-loaded trace line for each of these paths, one after another.
const char* const kPagePaths[]
    = { "RIRororiva/Index", "Course/Index", "Service/Index", "UserCenter", "GoldExchange/Index" };
} // namespace

ShellSession::ShellSession(const QStringList& serviceArguments)
    : m_serviceArguments(serviceArguments)
{
    // If either is not ready, no service is started and ok() stays false.
    if (!m_staged.ok() || !m_display.ok())
        return;
    m_service = std::make_unique<DevServiceProcess>(m_staged, m_serviceArguments);
    if (!m_service->ok())
        return;
    m_service->configure(m_staged);
    m_pages = std::make_unique<PageControl>(m_service->baseUrl());
    m_staged.environment().insert(QStringLiteral("DISPLAY"), m_display.name());
    // Makes the staged programs use the test's X display through Qt's X11 backend.
    m_staged.environment().insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
}

ShellSession::~ShellSession()
{
    // m_tray exists only after startTray created it, and it is deleted only here.
    if (m_tray) {
        m_tray->kill();
        m_tray->waitForFinished(3000);
        delete m_tray;
    }
}

bool ShellSession::restartService()
{
    // The ports are read before the kill, so the new service takes over the ports that configure()
    // already gave the shell. For example, service ports 41000 and 41001 give arguments ending in
    // --http-port 41000 --session-port 41001.
    const QString http = QString::number(m_service->httpPort());
    const QString session = QString::number(m_service->sessionPort());
    m_service->kill();
    m_service.reset();
    // The later port options win over the free ports the process would otherwise take.
    m_service = std::make_unique<DevServiceProcess>(
        m_staged,
        m_serviceArguments
            + QStringList { QStringLiteral("--http-port"), http, QStringLiteral("--session-port"), session });
    return m_service->ok();
}

bool ShellSession::ok() const
{
    return m_staged.ok() && m_display.ok() && m_service && m_service->ok();
}

bool ShellSession::startTray()
{
    const QString trayer = QStandardPaths::findExecutable(QStringLiteral("trayer"));
    // Without trayer on PATH, no process is created and the method answers false.
    if (trayer.isEmpty())
        return false;
    m_tray = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display.name());
    m_tray->setProcessEnvironment(env);
    m_tray->start(trayer,
                  { QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("right"),
                    QStringLiteral("--widthtype"), QStringLiteral("request"), QStringLiteral("--height"),
                    QStringLiteral("24") });
    if (!m_tray->waitForStarted(5000))
        return false;
    // Success needs a window titled exactly "panel" within 10 s.
    return !m_display.waitForWindow(QStringLiteral("^panel$"), 10000).isEmpty();
}

bool ShellSession::writeAutoLoginFiles(const QString& folder)
{
    QFile accounts(folder + QStringLiteral("/UserInfo.json"));
    // The accounts file is overwritten every time and must be written in full. The ini file is
    // written only when it is missing, so an existing one is kept.
    if (!accounts.open(QIODevice::WriteOnly) || accounts.write(kAutoLoginAccount) != kAutoLoginAccount.size())
        return false;
    accounts.close();
    QFile ini(folder + QStringLiteral("/UserInfo.ini"));
    if (ini.exists())
        return true;
    const QByteArray declined("[SystemSet]\nCancelRemind=1\n");
    return ini.open(QIODevice::WriteOnly) && ini.write(declined) == declined.size();
}

QProcess* ShellSession::startShell()
{
    m_shell = m_staged.start(QStringLiteral("kavrenbox"), { QStringLiteral("/start") });
    return m_shell;
}

bool ShellSession::startLoggedIn(int startPage, bool waitForLoad, std::string* why)
{
    std::string ignored;
    // When why is null, reason binds to a local, so the assignments below need no null check.
    std::string& reason = why ? *why : ignored;
    // The login options reach the service before the shell starts; the answer is not checked.
    m_service->post(QStringLiteral("control/login/options"),
                    QStringLiteral("{\"startPage\":%1,\"waitForLoad\":%2}")
                        .arg(startPage)
                        .arg(waitForLoad ? QStringLiteral("true") : QStringLiteral("false"))
                        .toUtf8());
    if (!writeAutoLoginFiles(dataDir())) {
        reason = "cannot write UserInfo.json or UserInfo.ini";
        return false;
    }
    startShell();
    // Each trace wait below allows 60 s. An empty result ends the start with the reason set.
    if (m_staged.trace().waitFor({ "kavrenbox", "initialised" }, 60000).empty()) {
        reason = "the shell did not log in";
        return false;
    }
    for (const char* path : kPagePaths) {
        if (m_staged.trace().waitFor({ "page-loaded", path }, 60000).empty()) {
            reason = std::string("page did not load: ") + path;
            return false;
        }
    }
    m_window = m_display.waitForWindow(QStringLiteral("^Kavren工具箱$"), 30000);
    if (m_window.isEmpty()) {
        reason = "no main window on the display";
        return false;
    }
    return true;
}

std::string ShellSession::view(const std::string& cause, std::size_t from, int timeoutMs)
{
    // Example: a line that holds " view button2 current=X" gives "current=X". A wait that finds
    // nothing gives "<no view>".
    const std::string line = m_staged.trace().waitFor({ " view " + cause + " " }, timeoutMs, from);
    const auto at = line.find(" current=");
    return at == std::string::npos ? std::string("<no view>") : line.substr(at + 1);
}

bool ShellSession::click(int x, int y)
{
    return m_display.xdotool({ QStringLiteral("mousemove"), QStringLiteral("--window"), m_window, QString::number(x),
                               QString::number(y), QStringLiteral("click"), QStringLiteral("1") });
}

std::string ShellSession::clickPage(int page)
{
    const std::size_t from = mark();
    // x grows by 127 px per page: page 1 is clicked at x 81 and page 3 at x 335, always at y 55.
    click(30 + (page - 1) * 127 + 51, 55);
    return view("button" + std::to_string(page), from);
}

bool ShellSession::runIn(const QString& page, const QString& script)
{
    // A page that has just reloaded may still count as open in its old instance for a moment:
    // then the script is sent again. The wait is long enough that a slow page on a busy
    // machine does not get the script twice.
    for (int attempt = 0; attempt < 4; ++attempt) {
        // The page gets 15 s to open. An id of 0 means no instance received the script, so there
        // is no retry. Each attempt then waits 8 s for the result, and the script's own ok is
        // returned.
        const qint64 id = m_pages->run(page, script, 15000);
        if (!id)
            return false;
        const auto run = m_pages->waitForRun(id, 8000);
        if (run)
            return run->ok;
    }
    return false;
}

bool ShellSession::keys(const QStringList& names)
{
    // xdotool waits 80 ms between keys.
    QStringList args { QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("80") };
    args += names;
    return m_display.xdotool(args);
}

namespace {

// Down `position` times, then Return: the menu item at that position.
QStringList menuItemKeys(int position)
{
    QStringList keys;
    // Example: position 0 gives just Return; position 2 gives Down, Down, Return.
    for (int i = 0; i < position; ++i)
        keys.append(QStringLiteral("Down"));
    keys.append(QStringLiteral("Return"));
    return keys;
}

} // namespace

bool ShellSession::mainMenu(int position)
{
    const std::size_t from = mark();
    // The mark is taken before the click, so the menu-shown line the click causes lies after from.
    if (!click(1193, 17))
        return false;
    return chooseFromMenu("mainMenu", from, position);
}

bool ShellSession::trayMenu(int position)
{
    const std::size_t from = mark();
    // Without --window, these are screen coordinates; button 3 is a right click.
    if (!m_display.xdotool({ QStringLiteral("mousemove"), QStringLiteral("1388"), QStringLiteral("12"),
                             QStringLiteral("click"), QStringLiteral("3") }))
        return false;
    return chooseFromMenu("trayMenu", from, position);
}

bool ShellSession::chooseFromMenu(const char* menu, std::size_t from, int position)
{
    // Keys typed before the menu has the keyboard would go to the window beneath it. The shell
    // traces the menu once it is shown; the display server takes a moment more to hand it the
    // keyboard (keys sent at once were seen to leave the tray unable to open the next menu).
    if (m_staged.trace().waitFor({ "menu-shown", menu }, 10000, from).empty())
        return false;
    QThread::msleep(500);
    return keys(menuItemKeys(position));
}

void ShellSession::screenshot(const QString& name)
{
    const QString shots = QStringLiteral(KAVREN_BINARY_DIR "/screenshots");
    // The screenshot folder is created if missing.
    QDir().mkpath(shots);
    QThread::msleep(700);
    m_display.screenshot(QStringLiteral("root"), shots + QLatin1Char('/') + name + QStringLiteral(".png"));
}

void ShellSession::dumpTrace() const
{
    // trace() is reached through a const_cast so that this const method can print the lines.
    for (const std::string& line : const_cast<StagedPrograms&>(m_staged).trace().lines())
        std::printf("trace: %s\n", line.c_str());
}

} // namespace testsupport

#pragma once

#include "tests/support/DevServiceProcess.h"
#include "tests/support/PageControl.h"
#include "tests/support/StagedPrograms.h"
#include "tests/support/VirtualDisplay.h"

#include <QProcess>
#include <QString>

#include <memory>
#include <string>

namespace testsupport {

// The real shell logged in automatically against the dev service, on a private X server: what
// the end-to-end tests of the main window, the tray and the app library stand on. The shell's
// trace tells what it did and showed; the pages tell (PageControl) what the shell called.
class ShellSession
{
public:
    // "UserInfo.json" with the first demo user, password kept and automatic login on.
    static const QByteArray kAutoLoginAccount;
    // Writes that account list into `folder`, and an "UserInfo.ini" in which the user has
    // declined the autostart question (unless one is there): the shell then logs in by itself
    // and no modal question stands in front of the pages. False when a file cannot be written.
    static bool writeAutoLoginFiles(const QString& folder);

    // The dev service gets these arguments too (a catalogue or files folder of the test's own).
    explicit ShellSession(const QStringList& serviceArguments = {});
    ~ShellSession();

    // Everything is in place (staged programs, display, dev service).
    bool ok() const;
    StagedPrograms& staged() { return m_staged; }
    VirtualDisplay& display() { return m_display; }
    DevServiceProcess& service() { return *m_service; }
    PageControl& pages() { return *m_pages; }
    QProcess* shell() const { return m_shell; }
    const QString& window() const { return m_window; }

    // Kills the dev service and starts it again on the same ports (its state starts afresh);
    // false when the new one did not come up.
    bool restartService();

    // A tray host on the display (trayer): false when there is none to run.
    bool startTray();

    // Where the shell keeps its files: the program folder (a portable install), unless the
    // test makes that folder read-only and points XDG_DATA_HOME elsewhere; then this is the
    // folder the shell uses, <XDG_DATA_HOME>/kavren.
    void setDataDir(const QString& dir) { m_dataDir = dir; }
    QString dataDir() const { return m_dataDir.isEmpty() ? m_staged.dir() : m_dataDir; }

    // Logs in automatically with the start page given and waits until all five pages loaded;
    // false (with the reason in *why) when it did not get there. Without a "UserInfo.ini" of
    // the test's own the user has declined the autostart question.
    bool startLoggedIn(int startPage = 1, bool waitForLoad = true, std::string* why = nullptr);
    // The shell again, the same way, in the same program folder.
    QProcess* startShell();

    std::size_t mark() { return m_staged.trace().lines().size(); }
    // The next "view" trace line after `from` with the cause, as "current=… visible=… …".
    std::string view(const std::string& cause, std::size_t from, int timeoutMs = 15000);
    // Clicks at (x, y) in the main window.
    bool click(int x, int y);
    // Clicks page button p (1-5) and returns what the user sees afterwards.
    std::string clickPage(int page);
    // Runs a script in an open page; true when the page ran it.
    bool runIn(const QString& page, const QString& script);
    // Keys to the window that has the keyboard (a menu, a dialog).
    bool keys(const QStringList& names);
    // Opens the main window's menu (菜单, at 96 DPI) and picks item `position` (1-6) with the keys.
    bool mainMenu(int position);
    // Right-clicks the tray icon on trayer's panel (top-right of the 1400-wide display) and
    // picks item `position` (1-5) with the keys.
    bool trayMenu(int position);
    // A screenshot of the whole display into build/screenshots/<name>.png.
    void screenshot(const QString& name);
    // Prints the trace lines that show what the shell did (for a failing test).
    void dumpTrace() const;

private:
    // Waits for the shell to show that menu (after the trace mark from), then picks the item.
    bool chooseFromMenu(const char* menu, std::size_t from, int position);

    QStringList m_serviceArguments;
    StagedPrograms m_staged;
    VirtualDisplay m_display;
    std::unique_ptr<DevServiceProcess> m_service;
    std::unique_ptr<PageControl> m_pages;
    QProcess* m_tray = nullptr;
    QProcess* m_shell = nullptr;
    QString m_window;
    QString m_dataDir;
};

} // namespace testsupport

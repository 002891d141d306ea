/*
 * Runs a headless compositor as a child QProcess in a private runtime folder for window tests:
 * mutter with XWayland on a private bus, or weston. The constructor picks the start path and
 * leaves any failure in m_why instead of throwing, so callers check ok() before use. On GNOME, a
 * remote-desktop D-Bus session made at start carries pointer moves and button presses, and x11Tool
 * runs X tools with the session's DISPLAY and XAUTHORITY to find windows, read their place and
 * grab them. The destructor undoes the start in reverse order.
 */
#include "tests/support/CompositorSession.h"

#include "tests/support/SessionBus.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QThread>

#include <unistd.h>

namespace testsupport {

namespace {

// The screen size sets mutter's virtual monitor and weston's output, the canvas of the GNOME
// screenshot, and the size of the pointer's reset move.
const int kScreenWidth = 1400;
const int kScreenHeight = 900;
const char kRemoteDesktop[] = "org.gnome.Mutter.RemoteDesktop";
// The left button, as the kernel numbers it (BTN_LEFT).
const int kLeftButton = 0x110;

// Reads the process's output until a line matches; the match's first group, or empty.
QString waitForOutput(QProcess& process, const QRegularExpression& pattern, int timeoutMs, QByteArray* seen)
{
    // All output read so far stays in *seen and the pattern runs over all of it each pass, so a
    // line split over two reads still matches and the caller can quote the log. For "Using public
    // X11 display :2" the result is "2"; a pattern without a group gives empty even when it
    // matches.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(100);
        seen->append(process.readAll());
        const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(*seen));
        if (match.hasMatch())
            return match.captured(1);
    }
    return {};
}

// terminate() first with five seconds to exit, then kill() and three more; null does nothing, and
// the pointer is emptied either way.
void stop(std::unique_ptr<QProcess>& process)
{
    if (!process)
        return;
    process->terminate();
    if (!process->waitForFinished(5000)) {
        process->kill();
        process->waitForFinished(3000);
    }
    process.reset();
}

} // namespace

CompositorSession::CompositorSession(Kind kind)
    : m_kind(kind)
    , m_waylandDisplay(QStringLiteral("kavren-wayland-%1").arg(::getpid()))
{
    if (!m_runtime.isValid()) {
        m_why = QStringLiteral("no temporary folder");
        return;
    }
    // The XDG base directory rules want a runtime folder that only its owner can use, mode 0700.
    QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The start functions' results are not read here; every failure is left in m_why for ok() and
    // why().
    if (kind == Kind::GnomeWithXWayland)
        startGnome();
    else
        startWeston();
}

CompositorSession::~CompositorSession()
{
    // The remote session is stopped while the connection it was made on still exists.
    if (m_connection && !m_remoteSession.isEmpty()) {
        m_connection->call(QDBusMessage::createMethodCall(QString::fromLatin1(kRemoteDesktop), m_remoteSession,
                                                          QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session"),
                                                          QStringLiteral("Stop")));
    }
    // connectToBus registered the connection under a name, so it is dropped by that name before
    // the object goes.
    if (m_connection)
        QDBusConnection::disconnectFromBus(m_connection->name());
    m_connection.reset();
    stop(m_compositor);
    m_bus.reset();
}

void CompositorSession::startCompositor(const QString& program, const QStringList& arguments)
{
    m_compositor = std::make_unique<QProcess>();
    // Merged channels put the compositor's stderr into readAll(), where waitForOutput looks for
    // its log lines.
    m_compositor->setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // No outer display is passed on, so the compositor only knows the display this session gives
    // it.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    if (!m_busAddress.isEmpty())
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
    m_compositor->setProcessEnvironment(env);
    m_compositor->start(program, arguments);
}

bool CompositorSession::startGnome()
{
    // A session bus of the test's own: mutter offers its remote desktop there, and the programs'
    // tray and notifications find no desktop on it, as on a bare Wayland session.
    m_bus = std::make_unique<SessionBus>();
    m_busAddress = m_bus->address();
    if (m_busAddress.isEmpty()) {
        m_why = QStringLiteral("dbus-daemon did not start");
        return false;
    }

    startCompositor(QStringLiteral("mutter"),
                    { QStringLiteral("--wayland"), QStringLiteral("--headless"), QStringLiteral("--virtual-monitor"),
                      QStringLiteral("%1x%2").arg(kScreenWidth).arg(kScreenHeight), QStringLiteral("--wayland-display"),
                      m_waylandDisplay });
    QByteArray log;
    // mutter's log names the display number XWayland got; up to 30 s are given for it.
    const QString number = waitForOutput(
        *m_compositor, QRegularExpression(QStringLiteral("Using public X11 display :(\\d+)")), 30000, &log);
    if (number.isEmpty()) {
        m_why = QStringLiteral("mutter did not start XWayland: ") + QString::fromUtf8(log.right(2000));
        return false;
    }
    m_x11Display = QLatin1Char(':') + number;
    // The X authority file mutter writes in the runtime folder; without one, m_xauthority stays
    // empty and the X tools get an empty XAUTHORITY.
    const QStringList auth
        = QDir(m_runtime.path()).entryList({ QStringLiteral(".mutter-Xwaylandauth*") }, QDir::Files | QDir::Hidden);
    if (!auth.isEmpty())
        m_xauthority = m_runtime.filePath(auth.first());
    QElapsedTimer timer;
    timer.start();
    bool answered = false;
    // XWayland counts as up once xwininfo -root exits with 0, tried every 100 ms for up to 20 s.
    while (!answered && timer.elapsed() < 20000) {
        x11Tool(QStringLiteral("xwininfo"), { QStringLiteral("-root") }, &answered);
        if (!answered)
            QThread::msleep(100);
    }
    if (!answered) {
        m_why = QStringLiteral("XWayland does not answer on ") + m_x11Display;
        return false;
    }

    // A named private connection to the test's bus, kept apart from Qt's default session
    // connection.
    m_connection = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(m_busAddress, QStringLiteral("compositor-%1").arg(m_waylandDisplay)));
    const QDBusReply<QDBusObjectPath> created = m_connection->call(QDBusMessage::createMethodCall(
        QString::fromLatin1(kRemoteDesktop), QStringLiteral("/org/gnome/Mutter/RemoteDesktop"),
        QString::fromLatin1(kRemoteDesktop), QStringLiteral("CreateSession")));
    if (!created.isValid()) {
        m_why = QStringLiteral("no remote desktop session: ") + created.error().message();
        return false;
    }
    m_remoteSession = created.value().path();
    // pointer() calls any Session method, so it also sends Start, with no arguments.
    if (!pointer("Start", {})) {
        m_why = QStringLiteral("the remote desktop session did not start");
        return false;
    }
    return true;
}

bool CompositorSession::startWeston()
{
    // The pixman renderer draws without a GPU; --debug lets the screenshooter in.
    startCompositor(QStringLiteral("weston"),
                    { QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--use-pixman"),
                      QStringLiteral("--socket=") + m_waylandDisplay, QStringLiteral("--width=%1").arg(kScreenWidth),
                      QStringLiteral("--height=%1").arg(kScreenHeight), QStringLiteral("--idle-time=0"),
                      QStringLiteral("--debug") });
    QByteArray log;
    // Only waits, up to 30 s, for the shell launch line; the group is there because waitForOutput
    // returns the first group. The socket file below is the real check.
    waitForOutput(*m_compositor, QRegularExpression(QStringLiteral("(launching '[^']*weston-desktop-shell')")), 30000,
                  &log);
    QElapsedTimer timer;
    timer.start();
    // weston makes its socket in XDG_RUNTIME_DIR under the --socket name; its file is polled every
    // 50 ms for up to 20 s.
    while (!QFileInfo::exists(m_runtime.filePath(m_waylandDisplay)) && timer.elapsed() < 20000)
        QThread::msleep(50);
    if (!QFileInfo::exists(m_runtime.filePath(m_waylandDisplay))) {
        m_why = QStringLiteral("weston did not start: ") + QString::fromUtf8(log.right(2000));
        return false;
    }
    return true;
}

void CompositorSession::exportTo(QProcessEnvironment& env) const
{
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), m_waylandDisplay);
    env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // Without a private bus the variable is removed, so the program reaches no outer session bus.
    if (m_busAddress.isEmpty())
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    else
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
    if (m_kind == Kind::WestonWaylandOnly) {
        // weston's headless back end offers no seat (no input devices at all), and Qt 6.4's
        // Wayland input context reads the seat's text input without looking whether there is
        // one: the first text field that takes focus would end the program. Desktop sessions
        // always have a seat; here the compose input context stands in.
        env.insert(QStringLiteral("QT_IM_MODULE"), QStringLiteral("compose"));
    }
    // Without XWayland no X display is given, so the program cannot reach an X server outside the
    // session.
    if (m_x11Display.isEmpty()) {
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("XAUTHORITY"));
    } else {
        env.insert(QStringLiteral("DISPLAY"), m_x11Display);
        env.insert(QStringLiteral("XAUTHORITY"), m_xauthority);
    }
}

QString CompositorSession::x11Tool(const QString& program, const QStringList& arguments, bool* ok) const
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_x11Display);
    env.insert(QStringLiteral("XAUTHORITY"), m_xauthority);
    tool.setProcessEnvironment(env);
    tool.start(program, arguments);
    // Success needs a finish within 20 s, a normal exit and code 0; the trimmed output is returned
    // either way.
    const bool done = tool.waitForFinished(20000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    if (ok)
        *ok = done;
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

QString CompositorSession::waitForWindow(const QString& title, int timeoutMs) const
{
    if (m_x11Display.isEmpty())
        return {};
    QElapsedTimer timer;
    timer.start();
    // The loop runs at least one search even with a timeout of 0; xdotool prints one window id per
    // line and the first is taken.
    do {
        bool found = false;
        const QString ids = x11Tool(
            QStringLiteral("xdotool"),
            { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), title }, &found);
        if (found && !ids.isEmpty())
            return ids.split(QLatin1Char('\n')).first();
        QThread::msleep(200);
    } while (timer.elapsed() < timeoutMs);
    return {};
}

QRect CompositorSession::geometry(const QString& window) const
{
    bool ok = false;
    const QString info = x11Tool(QStringLiteral("xwininfo"), { QStringLiteral("-id"), window }, &ok);
    // Reads one "Name: value" line of xwininfo, e.g. "Width: 640" gives 640; a missing field gives
    // -1, and a minus sign is allowed for windows partly off the screen.
    auto field = [&info](const char* name) {
        const QRegularExpressionMatch match
            = QRegularExpression(QString::fromLatin1(name) + QStringLiteral(":\\s*(-?\\d+)")).match(info);
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    };
    if (!ok)
        return {};
    return { field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height") };
}

bool CompositorSession::pointer(const char* method, const QVariantList& arguments)
{
    // Only a GNOME session has a remote session, so click() and drag() return false on weston.
    if (!m_connection || m_remoteSession.isEmpty())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kRemoteDesktop), m_remoteSession,
                                                       QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session"),
                                                       QString::fromLatin1(method));
    call.setArguments(arguments);
    return m_connection->call(call).type() == QDBusMessage::ReplyMessage;
}

bool CompositorSession::moveTo(const QPoint& point)
{
    // Relative motion is all a session without a screen cast may send: into the top-left
    // corner first, where the pointer stops, then from there.
    const bool ok = pointer("NotifyPointerMotionRelative", { -10.0 * kScreenWidth, -10.0 * kScreenHeight })
        && pointer("NotifyPointerMotionRelative", { double(point.x()), double(point.y()) });
    QThread::msleep(200);
    return ok;
}

bool CompositorSession::click(const QPoint& point)
{
    // && stops at the first failed call, so no press is sent when the move failed.
    const bool ok = moveTo(point) && pointer("NotifyPointerButton", { kLeftButton, true })
        && pointer("NotifyPointerButton", { kLeftButton, false });
    QThread::msleep(300);
    return ok;
}

bool CompositorSession::drag(const QPoint& from, const QPoint& to)
{
    bool ok = moveTo(from) && pointer("NotifyPointerButton", { kLeftButton, true });
    const int steps = 10;
    // Ten equal moves; from (100, 100) to (300, 150) each is 20 right and 5 down.
    for (int i = 0; ok && i < steps; ++i) {
        QThread::msleep(30);
        ok = pointer("NotifyPointerMotionRelative",
                     { double(to.x() - from.x()) / steps, double(to.y() - from.y()) / steps });
    }
    QThread::msleep(100);
    // The release is sent first and ok joined after it, so the button goes up even when a move
    // failed.
    ok = pointer("NotifyPointerButton", { kLeftButton, false }) && ok;
    QThread::msleep(300);
    return ok;
}

bool CompositorSession::screenshot(const QString& pngPath) const
{
    QDir().mkpath(QFileInfo(pngPath).absolutePath());
    if (m_kind == Kind::WestonWaylandOnly) {
        const QDir runtime(m_runtime.path());
        // Old shots are removed first, so the one found after the shooter ran is the new one.
        for (const QString& old : runtime.entryList({ QStringLiteral("wayland-screenshot-*.png") }))
            QFile::remove(runtime.filePath(old));
        QProcess shooter;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), m_waylandDisplay);
        shooter.setProcessEnvironment(env);
        shooter.setWorkingDirectory(m_runtime.path());
        shooter.start(QStringLiteral("weston-screenshooter"), {});
        if (!shooter.waitForFinished(20000) || shooter.exitCode() != 0)
            return false;
        const QStringList shots = runtime.entryList({ QStringLiteral("wayland-screenshot-*.png") });
        if (shots.isEmpty())
            return false;
        // QFile::rename does not replace an existing file, so the target is removed first.
        QFile::remove(pngPath);
        return QFile::rename(runtime.filePath(shots.first()), pngPath);
    }

    // mutter has no screenshot of its own without the GNOME shell: the client windows, as the
    // window manager stacks them, each drawn where it is.
    QImage screen(kScreenWidth, kScreenHeight, QImage::Format_RGB32);
    screen.fill(QColor(0x5e, 0x5c, 0x64));
    QPainter painter(&screen);
    // _NET_CLIENT_LIST_STACKING lists the client windows bottom to top, so later windows are
    // painted over earlier ones.
    const QString stacking
        = x11Tool(QStringLiteral("xprop"), { QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING") });
    static const QRegularExpression ids(QStringLiteral("0x[0-9a-fA-F]+"));
    for (auto it = ids.globalMatch(stacking); it.hasNext();) {
        const QString window = it.next().captured(0);
        bool viewable = false;
        const QString info = x11Tool(QStringLiteral("xwininfo"), { QStringLiteral("-id"), window }, &viewable);
        // Windows that are not mapped, or whose xwininfo failed, are skipped.
        if (!viewable || !info.contains(QLatin1String("IsViewable")))
            continue;
        // Every grab reuses window.png in the runtime folder; a failed import leaves that window
        // out.
        const QString part = m_runtime.filePath(QStringLiteral("window.png"));
        bool grabbed = false;
        x11Tool(QStringLiteral("import"), { QStringLiteral("-window"), window, part }, &grabbed);
        if (grabbed)
            painter.drawImage(geometry(window).topLeft(), QImage(part));
    }
    painter.end();
    return screen.save(pngPath);
}

} // namespace testsupport

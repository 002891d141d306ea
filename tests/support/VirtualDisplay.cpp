/*
 * Starts a private Xvfb server of 1400x900 at 24 bits on a free display number, and drives it
 * through external tools and Xlib. runTool runs a program with DISPLAY set to this server;
 * waitForWindow, xdotool, key and screenshot build on it, with xdotool or ImageMagick's import
 * doing the work. grab reads screen pixels itself over a connection that it opens once and that
 * the destructor closes before stopping the server.
 */
#include "tests/support/VirtualDisplay.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

namespace testsupport {

namespace {

// ok is false when the tool does not finish within 20 s, crashes or exits with a nonzero code. The
// trimmed standard output is returned either way.
QString runTool(const QString& display, const QString& program, const QStringList& arguments, bool* ok)
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    tool.setProcessEnvironment(env);
    tool.start(program, arguments);
    const bool finished = tool.waitForFinished(20000);
    *ok = finished && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

} // namespace

VirtualDisplay::VirtualDisplay()
{
    // A display number of our own: the first free one from a pid-based start.
    for (int attempt = 0; attempt < 50; ++attempt) {
        // A pid of 4321 tries 421, then 422 and so on, wrapping within 100 to 899.
        const int number = 100 + (static_cast<int>(::getpid()) + attempt) % 800;
        // A number whose socket or lock file exists belongs to another server and is skipped.
        if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number))
            || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
            continue;
        m_server = new QProcess;
        m_server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server->start(QStringLiteral("Xvfb"),
                        { QStringLiteral(":%1").arg(number), QStringLiteral("-screen"), QStringLiteral("0"),
                          QStringLiteral("1400x900x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp") });
        QElapsedTimer timer;
        timer.start();
        // Waits until the socket appears, the server exits or 10 s pass.
        while (timer.elapsed() < 10000 && m_server->state() != QProcess::NotRunning
               && !QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)))
            QThread::msleep(50);
        if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number))) {
            m_name = QStringLiteral(":%1").arg(number);
            return;
        }
        // A server that did not come up is killed and the next number is tried. After 50 failures
        // m_name stays empty, so ok() is false.
        m_server->kill();
        m_server->waitForFinished(3000);
        delete m_server;
        m_server = nullptr;
    }
}

VirtualDisplay::~VirtualDisplay()
{
    // The connection is closed while the server is still running.
    if (m_connection)
        XCloseDisplay(m_connection);
    if (m_server) {
        // Asks the server to quit first and kills it only if it has not ended within 5 s.
        m_server->terminate();
        if (!m_server->waitForFinished(5000))
            m_server->kill();
        delete m_server;
    }
}

QString VirtualDisplay::waitForWindow(const QString& title, int timeoutMs) const
{
    QElapsedTimer timer;
    timer.start();
    do {
        bool ok = false;
        const QString ids = runTool(
            m_name, QStringLiteral("xdotool"),
            { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), title }, &ok);
        if (ok && !ids.isEmpty())
            return ids.split(QLatin1Char('\n')).first();
        // No match yet, or xdotool failed: try again after 200 ms until timeoutMs has passed.
        QThread::msleep(200);
    } while (timer.elapsed() < timeoutMs);
    return {};
}

bool VirtualDisplay::xdotool(const QStringList& arguments) const
{
    bool ok = false;
    runTool(m_name, QStringLiteral("xdotool"), arguments, &ok);
    return ok;
}

bool VirtualDisplay::key(const QString& window, const QString& keyName) const
{
    return xdotool({ QStringLiteral("key"), QStringLiteral("--window"), window, keyName });
}

bool VirtualDisplay::screenshot(const QString& window, const QString& pngPath) const
{
    bool ok = false;
    runTool(m_name, QStringLiteral("import"), { QStringLiteral("-window"), window, pngPath }, &ok);
    return ok;
}

bool VirtualDisplay::grab(const QRect& area, std::vector<unsigned>* pixels)
{
    pixels->clear();
    if (!ok() || area.isEmpty())
        return false;
    // The connection is opened on the first grab and kept for later ones, so repeated grabs do not
    // reconnect.
    if (!m_connection)
        m_connection = XOpenDisplay(m_name.toLocal8Bit().constData());
    if (!m_connection)
        return false;
    // A rectangle that leaves the screen is an X error, which would end the test program.
    const int screen = DefaultScreen(m_connection);
    // Contains() also rejects an area that starts at a negative x or y.
    if (!QRect(0, 0, DisplayWidth(m_connection, screen), DisplayHeight(m_connection, screen)).contains(area))
        return false;
    XImage* image
        = XGetImage(m_connection, DefaultRootWindow(m_connection), area.x(), area.y(),
                    static_cast<unsigned>(area.width()), static_cast<unsigned>(area.height()), AllPlanes, ZPixmap);
    if (!image)
        return false;
    pixels->reserve(static_cast<std::size_t>(area.width()) * static_cast<std::size_t>(area.height()));
    for (int y = 0; y < area.height(); ++y) {
        for (int x = 0; x < area.width(); ++x)
            pixels->push_back(static_cast<unsigned>(XGetPixel(image, x, y) & 0xffffff));
    }
    XDestroyImage(image);
    return true;
}

} // namespace testsupport

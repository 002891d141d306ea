#pragma once

#include <QDBusConnection>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace testsupport {

class SessionBus;

// A private headless Wayland session for tests that check where the programs' windows go:
//  - GNOME's compositor (mutter) on a private D-Bus session bus, with XWayland or without. Its
//    remote-desktop interface moves and presses the compositor's own pointer, the way a user's
//    hand does; X11 tools (xdotool, xwininfo, import) see the windows through XWayland.
//  - weston with its headless back end and no XWayland, whose screenshooter shows what a
//    Wayland client put on the screen.
class CompositorSession
{
public:
    enum class Kind {
        GnomeWithXWayland,
        WestonWaylandOnly,
    };

    explicit CompositorSession(Kind kind);
    ~CompositorSession();
    CompositorSession(const CompositorSession&) = delete;
    CompositorSession& operator=(const CompositorSession&) = delete;

    bool ok() const { return m_why.isEmpty(); }
    // Why the session did not start.
    const QString& why() const { return m_why; }
    // XWayland's ":N", or empty without it.
    const QString& x11Display() const { return m_x11Display; }

    // The variables of a program of this session: WAYLAND_DISPLAY, XDG_RUNTIME_DIR,
    // XDG_SESSION_TYPE, the private bus, and DISPLAY and XAUTHORITY where XWayland runs. Drops
    // QT_QPA_PLATFORM so that the program chooses for itself.
    void exportTo(QProcessEnvironment& env) const;

    // XWayland only: the first visible window whose title contains `title`, or empty.
    QString waitForWindow(const QString& title, int timeoutMs) const;
    // XWayland only: where the window is on the screen; empty when it cannot be read.
    QRect geometry(const QString& window) const;
    // GNOME only, with the compositor's pointer: a left click at `point`; a press at `from`,
    // moves to `to` in steps, and a release there.
    bool click(const QPoint& point);
    bool drag(const QPoint& from, const QPoint& to);
    // The whole screen into a PNG file: weston's screenshooter, or on GNOME the XWayland
    // windows drawn where they are, bottom to top, over a grey desktop.
    bool screenshot(const QString& pngPath) const;

private:
    void startCompositor(const QString& program, const QStringList& arguments);
    bool startGnome();
    bool startWeston();
    QString x11Tool(const QString& program, const QStringList& arguments, bool* ok = nullptr) const;
    bool pointer(const char* method, const QVariantList& arguments);
    bool moveTo(const QPoint& point);

    Kind m_kind;
    QString m_why;
    QTemporaryDir m_runtime;
    QString m_waylandDisplay;
    QString m_x11Display;
    QString m_xauthority;
    QString m_busAddress;
    std::unique_ptr<SessionBus> m_bus;
    std::unique_ptr<QProcess> m_compositor;
    std::unique_ptr<QDBusConnection> m_connection;
    QString m_remoteSession;
};

} // namespace testsupport

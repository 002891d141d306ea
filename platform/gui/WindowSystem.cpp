/*
 * Decides the Qt platform plugin from the environment before the application object exists, then
 * restores the environment afterwards. beforeApplication records the user's QT_QPA_PLATFORM in a
 * process-wide Applied record, builds a Session, lets choose pick, prints any hint and sets the
 * variable. afterApplication reads the same record to put the variable back and trace the outcome,
 * so it must run after beforeApplication.
 */
#include "platform/gui/WindowSystem.h"

#include "platform/Trace.h"

#include <QDir>
#include <QGuiApplication>
#include <QLibraryInfo>

#include <cstdio>

namespace platform {

namespace {

const char kPlatformVariable[] = "QT_QPA_PLATFORM";

// What beforeApplication() found and chose, for afterApplication().
struct Applied
{
    // Kept apart from userValue, so a variable that is set but empty is restored as set rather
    // than removed.
    bool userHadVariable = false;
    QByteArray userValue;
    WindowSystem::Choice choice;
};

Applied& applied()
{
    static Applied state;
    return state;
}

} // namespace

WindowSystem::Choice WindowSystem::choose(const Session& session)
{
    // Any non-empty request wins, even a list such as "wayland;xcb", and is passed to Qt
    // unchanged.
    if (!session.requested.isEmpty())
        return { session.requested, QStringLiteral("requested") };
    if (!session.x11Display.isEmpty()) {
        return { QStringLiteral("xcb"),
                 session.waylandDisplay.isEmpty() ? QStringLiteral("x11") : QStringLiteral("xwayland") };
    }
    if (!session.waylandDisplay.isEmpty()) {
        if (session.waylandPlugin)
            return { QStringLiteral("wayland"), QStringLiteral("wayland") };
        // An empty platform leaves QT_QPA_PLATFORM unset, so Qt tries its own default, and hintFor
        // explains what to install.
        return { {}, QStringLiteral("wayland-without-plugin") };
    }
    return { {}, QStringLiteral("no-display") };
}

QString WindowSystem::hintFor(const Choice& choice)
{
    if (choice.reason != QLatin1String("wayland-without-plugin"))
        return {};
    return QStringLiteral("This Wayland session offers no X11 display (XWayland) and Qt's Wayland plugin is not "
                          "installed: install the package qt6-wayland, or turn XWayland on.");
}

bool WindowSystem::waylandPluginInstalled()
{
    const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
    return !platforms.entryList({ QStringLiteral("libqwayland*") }, QDir::Files).isEmpty();
}

void WindowSystem::beforeApplication()
{
    Applied& state = applied();
    state.userHadVariable = qEnvironmentVariableIsSet(kPlatformVariable);
    state.userValue = qgetenv(kPlatformVariable);

    Session session;
    session.requested = QString::fromLocal8Bit(state.userValue);
    session.x11Display = qEnvironmentVariable("DISPLAY");
    session.waylandDisplay = qEnvironmentVariable("WAYLAND_DISPLAY");
    // The plugin directory is searched only when choose would reach the Wayland branch: no
    // request, no DISPLAY, and WAYLAND_DISPLAY set.
    session.waylandPlugin = session.requested.isEmpty() && session.x11Display.isEmpty()
        && !session.waylandDisplay.isEmpty() && waylandPluginInstalled();
    state.choice = choose(session);

    const QString hint = hintFor(state.choice);
    if (!hint.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(hint));
    if (!state.choice.platform.isEmpty())
        qputenv(kPlatformVariable, state.choice.platform.toLocal8Bit());
}

void WindowSystem::afterApplication()
{
    const Applied& state = applied();
    if (state.userHadVariable)
        qputenv(kPlatformVariable, state.userValue);
    else
        qunsetenv(kPlatformVariable);
    // What Qt runs on, which for a requested list ("wayland;xcb") is the one that started.
    Trace::event(QStringLiteral("window-system"),
                 QGuiApplication::platformName() + QLatin1Char(' ') + state.choice.reason);
}

} // namespace platform

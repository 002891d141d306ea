#pragma once

#include <QString>

namespace platform {

// Which of Qt's window-system plugins a program runs on, decided in one place before the
// application object exists.
//
// The toolbox places its windows itself (the main window and the update dialog at the top-left,
// the news popup at the bottom-right of the work area, dialogs over their owner) and moves its
// frameless windows from their title band. Only X11 lets a client place its top-level windows;
// under Wayland the compositor places them. So where the session offers X11 (a plain X session,
// or XWayland's DISPLAY beside WAYLAND_DISPLAY) the programs run on it. A session that offers
// only Wayland runs on Qt's Wayland plugin: everything works, dragging included, but the
// compositor chooses where windows appear. A user's own QT_QPA_PLATFORM always wins.
class WindowSystem
{
public:
    struct Session
    {
        QString requested; // QT_QPA_PLATFORM
        QString x11Display; // DISPLAY
        QString waylandDisplay; // WAYLAND_DISPLAY
        bool waylandPlugin = false; // Qt's Wayland plugin is installed
    };
    struct Choice
    {
        // The plugin QT_QPA_PLATFORM is set to; empty: left to Qt.
        QString platform;
        // "requested", "x11", "xwayland", "wayland", "wayland-without-plugin" or "no-display".
        QString reason;
    };

    static Choice choose(const Session& session);
    // What the user is told on stderr before Qt fails for want of a plugin; empty otherwise.
    static QString hintFor(const Choice& choice);

    // Reads the session from the environment and sets QT_QPA_PLATFORM for the choice; before
    // the application object exists. A Wayland-only session without the plugin gets the hint
    // on stderr (Qt's own message names only the plugin). The plugin is looked for where the
    // installation keeps it: a qt.conf beside the program is read by Qt only once the
    // application object exists.
    static void beforeApplication();
    // Puts QT_QPA_PLATFORM back as the user had it, so the programs and seller tools started
    // from here choose for themselves, and traces what Qt runs on and why
    // ("window-system xcb xwayland").
    static void afterApplication();

private:
    static bool waylandPluginInstalled();
};

} // namespace platform

#pragma once

#include <QString>

namespace platform {

// The desktop's own notifications (a small message at a corner of the screen), used for the
// tray's balloons where there is no tray to show them.
class DesktopNotifications
{
public:
    virtual ~DesktopNotifications() = default;
    // Shows the message for about `timeoutMs`; false when the desktop has no notifications.
    virtual bool notify(const QString& application, const QString& title, const QString& text, int timeoutMs) = 0;
};

// Where there are none: nothing is shown.
class NoDesktopNotifications : public DesktopNotifications
{
public:
    bool notify(const QString&, const QString&, const QString&, int) override { return false; }
};

} // namespace platform

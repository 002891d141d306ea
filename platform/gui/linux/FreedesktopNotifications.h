#pragma once

#include "platform/DesktopNotifications.h"

namespace platform {

// org.freedesktop.Notifications on the session bus, without waiting for an answer.
class FreedesktopNotifications : public DesktopNotifications
{
public:
    bool notify(const QString& application, const QString& title, const QString& text, int timeoutMs) override;
};

} // namespace platform

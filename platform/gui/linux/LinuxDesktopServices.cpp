// The desktop integration of Linux desktops: freedesktop's opener, file manager and
// notifications over D-Bus.
#include "platform/gui/SystemServices.h"
#include "platform/gui/linux/FreedesktopNotifications.h"
#include "platform/gui/linux/XdgDesktopOpener.h"

namespace platform {

void addDesktopServices(OsServices& services)
{
    services.desktop = std::make_shared<XdgDesktopOpener>();
    services.notifications = std::make_shared<FreedesktopNotifications>();
}

} // namespace platform

/*
 * Layers desktop integration and Qt's tray check over this system's services; the tray is assigned
 * last, replacing any earlier value.
 */
#include "platform/gui/SystemServices.h"

#include "platform/gui/QtTrayAvailability.h"

namespace platform {

OsServices systemServices()
{
    OsServices services = OsServices::forThisSystem();
    addDesktopServices(services);
    services.tray = std::make_shared<QtTrayAvailability>();
    return services;
}

} // namespace platform

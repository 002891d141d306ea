#pragma once

#include "platform/OsServices.h"

namespace platform {

// The one place that picks the operating-system services of a GUI program: this system's own
// (OsServices::forThisSystem), its desktop integration (opener and notifications, over the
// session bus) and the tray as Qt sees it.
OsServices systemServices();

// Fills in the desktop opener and the notifications; the build picks the file that defines it.
void addDesktopServices(OsServices& services);

} // namespace platform

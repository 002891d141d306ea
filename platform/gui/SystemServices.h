#pragma once

#include "platform/OsServices.h"

namespace platform {

// The one place that picks the operating-system services of a GUI program: this system's own
// (OsServices::forThisSystem) plus the tray as Qt sees it.
OsServices systemServices();

} // namespace platform

#pragma once

#include "platform/TrayAvailability.h"

namespace platform {

// Asks Qt whether the desktop has a system tray (an X tray manager or a status-notifier host).
class QtTrayAvailability : public TrayAvailability
{
public:
    bool isAvailable() const override;
};

} // namespace platform

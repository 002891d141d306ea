/*
 * Answers tray availability by asking QSystemTrayIcon directly.
 */
#include "platform/gui/QtTrayAvailability.h"

#include <QSystemTrayIcon>

namespace platform {

bool QtTrayAvailability::isAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

} // namespace platform

/*
 * Sends a desktop notification as a D-Bus call without waiting for a reply; true only means the
 * message was queued on a connected session bus.
 */
#include "platform/gui/linux/FreedesktopNotifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace platform {

bool FreedesktopNotifications::notify(const QString& application, const QString& title, const QString& text,
                                      int timeoutMs)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // Notify arguments in order: application name, replaces-id 0 for a new notification, no icon,
    // summary, body, no actions, no hints, expiry in milliseconds.
    call << application << 0u << QString() << title << text << QStringList() << QVariantMap() << timeoutMs;
    return bus.send(call);
}

} // namespace platform

/*
 * Opens addresses, files and folders by starting xdg-open detached, and reveals a file through the
 * file manager's ShowItems call. For xdg-open, true only means the process started, not that
 * anything opened.
 */
#include "platform/gui/linux/XdgDesktopOpener.h"

#include "platform/Process.h"
#include "platform/Trace.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>

namespace platform {

bool XdgDesktopOpener::xdgOpen(const QString& target)
{
    Trace::event(QStringLiteral("open"), target);
    return Process::startDetached(QStringLiteral("xdg-open"), { target });
}

bool XdgDesktopOpener::openUrl(const QUrl& url)
{
    if (!url.isValid() || url.isEmpty())
        return false;
    return xdgOpen(url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded));
}

bool XdgDesktopOpener::openFolder(const QString& path)
{
    return xdgOpen(path);
}

bool XdgDesktopOpener::revealFile(const QString& path)
{
    Trace::event(QStringLiteral("reveal"), path);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList { QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) } << QString();
    // Blocks for up to three seconds; an error reply or a timeout gives false.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace platform

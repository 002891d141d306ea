/*
 * Sends an address a page wanted a new window for into the overlay when the overlay callback
 * reports it open, and otherwise to platform::DesktopOpener. Either way,
 * platform::WebAddress::allowed must first approve it under the label "popup".
 */
#include "browser/PopupRouter.h"

#include "platform/DesktopOpener.h"
#include "platform/WebAddress.h"

#include <QUrl>

namespace browser {

PopupRouter::PopupRouter(std::function<bool()> overlayIsOpen, std::function<void(const QString&)> openOverlay,
                         platform::DesktopOpener& desktop)
    : m_overlayIsOpen(std::move(overlayIsOpen))
    , m_openOverlay(std::move(openOverlay))
    , m_desktop(desktop)
{
}

void PopupRouter::route(const QString& url) const
{
    if (!platform::WebAddress::allowed(QUrl(url), QStringLiteral("popup")))
        return;
    // If either callback is empty, the overlay is treated as closed.
    if (m_overlayIsOpen && m_openOverlay && m_overlayIsOpen())
        m_openOverlay(url);
    else
        m_desktop.openWebAddress(QUrl(url));
}

} // namespace browser

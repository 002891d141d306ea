/*
 * Shows the shell's tray icon, forwards its double-clicks and context requests as signals, and
 * routes balloons either to the icon or to the desktop's notifications. After add, a clock timer
 * checks tray availability every two seconds and shows the icon again when a tray comes up; remove
 * stops that check and hides the icon. Before add, or while no tray is shown, visible() is false,
 * so showBalloon uses notifications.
 */
#include "shell/TrayIcon.h"

#include "platform/Clock.h"
#include "platform/DesktopNotifications.h"
#include "platform/Trace.h"
#include "platform/TrayAvailability.h"

#include <QApplication>
#include <QCursor>
#include <QSystemTrayIcon>

namespace shell {

namespace {
const QString kTip = QStringLiteral("Kavren工具箱");
const QString kBalloonTitle = QStringLiteral("Kavren工具箱提醒");
// How often the icon looks for a tray that came (back).
constexpr int kWatchMs = 2000;
} // namespace

TrayIcon::TrayIcon(platform::TrayAvailability& tray, platform::DesktopNotifications& notifications,
                   platform::Clock& clock, QObject* parent)
    : QObject(parent)
    , m_tray(tray)
    , m_notifications(notifications)
    , m_clock(clock)
{
}

TrayIcon::~TrayIcon()
{
    if (m_icon)
        m_icon->hide();
}

bool TrayIcon::visible() const
{
    return m_icon && m_icon->isVisible();
}

void TrayIcon::add(const QString& balloon)
{
    // The icon is parented to this object, so it is deleted with it; the destructor only hides it.
    m_icon = new QSystemTrayIcon(QApplication::windowIcon(), this);
    m_icon->setToolTip(kTip);
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick)
            emit doubleClicked();
        else if (reason == QSystemTrayIcon::Context)
            emit menuRequested(QCursor::pos());
    });
    // Recorded so that follow can tell a tray that newly appeared from one that was already there.
    m_trayWasThere = m_tray.isAvailable();
    if (m_trayWasThere)
        m_icon->show();
    platform::Trace::event(QStringLiteral("tray-add"),
                           m_trayWasThere ? QStringLiteral("shown") : QStringLiteral("no tray"));
    showBalloon(balloon);
    m_watch = m_clock.every(kWatchMs, [this] { follow(); });
}

void TrayIcon::follow()
{
    const bool there = m_tray.isAvailable();
    // Only a change from no tray to a tray acts. While the tray stays, later ticks do nothing, and
    // m_icon is checked in case add never ran.
    if (there && !m_trayWasThere && m_icon) {
        // A tray appeared or restarted: the icon goes on it again.
        m_icon->hide();
        m_icon->show();
        platform::Trace::event(QStringLiteral("tray-readded"));
    }
    m_trayWasThere = there;
}

void TrayIcon::showBalloon(const QString& text)
{
    platform::Trace::event(QStringLiteral("tray-balloon"), text);
    // Without a tray the desktop's notifications carry the balloon, where there are any.
    if (visible())
        m_icon->showMessage(kBalloonTitle, text, QSystemTrayIcon::Information, kBalloonMs);
    else
        m_notifications.notify(kTip, kBalloonTitle, text, kBalloonMs);
}

void TrayIcon::remove()
{
    // Dropping the timer stops follow, so the icon is not shown again after removal.
    m_watch.reset();
    if (m_icon)
        m_icon->hide();
    platform::Trace::event(QStringLiteral("tray-remove"));
}

} // namespace shell

#pragma once

#include <QIcon>
#include <QObject>
#include <QPoint>

#include <memory>

class QSystemTrayIcon;

namespace platform {
class Clock;
class ClockTimer;
class DesktopNotifications;
class TrayAvailability;
} // namespace platform

namespace shell {

// The shell's icon in the notification area, with its tip "Kavren工具箱" and its balloons
// titled "Kavren工具箱提醒". Where the desktop shows no tray the icon waits for one: it is
// added as soon as a tray appears (also when the tray restarts later), and balloons go to the
// desktop's notifications instead.
class TrayIcon : public QObject
{
    Q_OBJECT
public:
    static constexpr int kBalloonMs = 8000;

    TrayIcon(platform::TrayAvailability& tray, platform::DesktopNotifications& notifications, platform::Clock& clock,
             QObject* parent = nullptr);
    ~TrayIcon() override;

    // Adds the icon with a first balloon; from now on the icon follows the tray.
    void add(const QString& balloon);
    void showBalloon(const QString& text);
    void remove();

    // The icon is on a tray right now.
    bool visible() const;

signals:
    void doubleClicked();
    void menuRequested(const QPoint& at);

private:
    void follow();

    platform::TrayAvailability& m_tray;
    platform::DesktopNotifications& m_notifications;
    platform::Clock& m_clock;
    QSystemTrayIcon* m_icon = nullptr;
    std::unique_ptr<platform::ClockTimer> m_watch;
    bool m_trayWasThere = false;
};

} // namespace shell

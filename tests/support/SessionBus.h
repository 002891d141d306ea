#pragma once

#include <QProcess>
#include <QString>

namespace testsupport {

// A D-Bus session bus of the test's own (dbus-daemon), so that what the programs find on it
// (the accessibility bus, a keyring, a compositor's interfaces) is only what the test started.
class SessionBus
{
public:
    SessionBus();
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    // The bus's address for DBUS_SESSION_BUS_ADDRESS; empty when dbus-daemon did not start.
    const QString& address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};

} // namespace testsupport

/*
 * Answers whether the machine seems to be online. Qt's reachability backend decides when it loads
 * and reports a known state. Otherwise any running, non-loopback interface that has an address
 * counts as connected.
 */
#include "platform/NetworkState.h"

#include <QNetworkInformation>
#include <QNetworkInterface>

namespace platform {

bool QtNetworkState::isConnected() const
{
    // The backend is loaded once per process; a failed load is not retried.
    static const bool backend = QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    if (backend) {
        if (const QNetworkInformation* info = QNetworkInformation::instance()) {
            const auto reachability = info->reachability();
            // Only a known state decides; Local and Site reachability count as connected, since
            // only Disconnected gives false.
            if (reachability != QNetworkInformation::Reachability::Unknown)
                return reachability != QNetworkInformation::Reachability::Disconnected;
        }
    }
    return anyInterfaceUp();
}

bool QtNetworkState::anyInterfaceUp()
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& i : interfaces) {
        const auto flags = i.flags();
        if ((flags & QNetworkInterface::IsLoopBack) || !(flags & QNetworkInterface::IsUp)
            || !(flags & QNetworkInterface::IsRunning))
            continue;
        // An interface that is up and running but has no address does not count.
        if (!i.addressEntries().isEmpty())
            return true;
    }
    return false;
}

} // namespace platform

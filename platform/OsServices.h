#pragma once

#include "platform/Autostart.h"
#include "platform/Clock.h"
#include "platform/DesktopNotifications.h"
#include "platform/DesktopOpener.h"
#include "platform/NetworkState.h"
#include "platform/PasswordVault.h"
#include "platform/ProcessTable.h"
#include "platform/RuntimeCheck.h"
#include "platform/TrayAvailability.h"

#include <memory>

namespace platform {

// One implementation per operating-system concern. A default-made set does nothing (no
// autostart, no processes, no desktop, always connected, no tray, no keyring) except keep real
// time; forThisSystem() fills in what this system offers; tests put fakes in.
struct OsServices
{
    std::shared_ptr<Autostart> autostart = std::make_shared<NoAutostart>();
    std::shared_ptr<ProcessTable> processes = std::make_shared<NoProcessTable>();
    std::shared_ptr<DesktopOpener> desktop = std::make_shared<NoDesktopOpener>();
    std::shared_ptr<DesktopNotifications> notifications = std::make_shared<NoDesktopNotifications>();
    std::shared_ptr<NetworkState> network = std::make_shared<AssumeConnected>();
    std::shared_ptr<RuntimeCheck> runtime = std::make_shared<NoRuntimeNeeded>();
    std::shared_ptr<TrayAvailability> tray = std::make_shared<NoTray>();
    std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    std::shared_ptr<PasswordVault> passwords = std::make_shared<NoPasswordVault>();

    // The implementations of this system for everything that needs no GUI library (the
    // desktop, the notifications and the tray are filled in by platform::systemServices()). The
    // build picks the file that defines it.
    static OsServices forThisSystem();
};

} // namespace platform

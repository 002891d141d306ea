// The operating-system services of Linux desktops.
#include "platform/OsServices.h"
#include "platform/linux/ProcProcessTable.h"
#include "platform/linux/SecretServiceVault.h"
#include "platform/linux/XdgAutostart.h"

namespace platform {

OsServices OsServices::forThisSystem()
{
    OsServices services;
    services.autostart
        = std::make_shared<XdgAutostart>(QStringLiteral("kavrenbox.desktop"), QStringLiteral("Kavren工具箱"));
    services.processes = std::make_shared<ProcProcessTable>();
    services.network = std::make_shared<QtNetworkState>();
    // Saved passwords go to the desktop's keyring where the session has one.
    services.passwords = std::make_shared<SecretServiceVault>();
    // Catalogue apps need no separate runtime here: the default (NoRuntimeNeeded) stays.
    return services;
}

} // namespace platform

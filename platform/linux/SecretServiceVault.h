#pragma once

#include "platform/PasswordVault.h"

#include <QByteArray>

namespace platform {

// Passwords in the desktop's keyring through the freedesktop Secret Service on the session bus
// (GNOME Keyring, KWallet): one item per account in the default collection, with the schema
// "com.kavren.toolbox.Password" and the attribute "account", labelled "Kavren工具箱 <account>".
//
// Whether there is a keyring is asked once per process: no session bus address means none at
// once; otherwise the bus must know the service's name (running, or started on demand) within
// a second. Every call waits on a main context of the vault's own, never on the windows' event
// loop, and is cancelled when it has not finished after kCallTimeoutMs (a locked keyring may
// wait for the user's answer to its own prompt).
// A keyring that once did not answer in time is not asked again in this run: callers then keep
// their passwords where they kept them without one.
class SecretServiceVault : public PasswordVault
{
public:
    static constexpr int kProbeTimeoutMs = 1000;
    static constexpr int kCallTimeoutMs = 3000;

    bool available() const override;
    std::optional<QString> lookup(const QString& account) override;
    bool store(const QString& account, const QString& password) override;
    bool remove(const QString& account) override;

    // Whether the bus at this address has the Secret Service's name or can start its owner; an
    // empty address has none. Returns within about timeoutMs even when the bus never answers.
    static bool probe(const QByteArray& busAddress, int timeoutMs = kProbeTimeoutMs);
};

} // namespace platform

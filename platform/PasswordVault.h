#pragma once

#include <QString>

#include <optional>

namespace platform {

// The desktop's own store of secrets (a keyring), one password per account. Every call may
// talk to another process, so callers keep them few; each gives up after a short wait rather
// than hold the windows.
class PasswordVault
{
public:
    virtual ~PasswordVault() = default;

    // Whether there is a store to ask at all. Fast, and the same answer for the whole run unless
    // the store stopped answering.
    virtual bool available() const = 0;
    // The stored password; none when there is no entry or the store did not answer.
    virtual std::optional<QString> lookup(const QString& account) = 0;
    // Creates or replaces the account's entry; false when it was not stored.
    virtual bool store(const QString& account, const QString& password) = 0;
    // Removes the account's entry; true when there is none afterwards.
    virtual bool remove(const QString& account) = 0;
};

// Where the desktop has no such store: nothing is kept, nothing is found.
class NoPasswordVault : public PasswordVault
{
public:
    bool available() const override { return false; }
    std::optional<QString> lookup(const QString&) override { return std::nullopt; }
    bool store(const QString&, const QString&) override { return false; }
    bool remove(const QString&) override { return false; }
};

} // namespace platform

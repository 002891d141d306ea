#pragma once

#include "account/SavedAccount.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace platform {
class PasswordVault;
}
namespace session {
struct CurrentUser;
}

namespace account {

// "UserInfo.json": the accounts that logged in on this machine, most recent first. Reading is
// lenient (a missing, malformed or oversized file, or members of the wrong type, read as no
// accounts); writing replaces the file atomically (never through a link) and leaves it readable
// by the user only, since it may hold passwords. A file that was there but could not be read
// (oversized, or not a JSON object) is first kept aside as "UserInfo.json.unreadable".
//
// Where the desktop has a keyring (the vault given is available), kept passwords live there and
// the file holds those accounts with an empty "password", every other member as before, so
// older readers still read it. Without one the file keeps them, as it always did. Moving
// between the two loses nothing: a password found in the file goes to the keyring at the next
// write (and stays in the loaded list meanwhile); a kept account without a password in the file
// gets the keyring's at load; read without a keyring, such an account is listed without its
// password and its keyring entry is left alone. A password the keyring did not take stays in the
// file. The keyring is asked once per such account at load and once per changed password at a
// write; removing an account or no longer keeping its password removes its entry.
class SavedAccountStore
{
public:
    // A file larger than this reads as malformed (no accounts). One account takes about 150
    // bytes, so the bound holds thousands of them and is parsed in a few milliseconds, while a
    // runaway file (tens of megabytes) can neither freeze the windows nor take hundreds of MB.
    static constexpr qint64 kMaxFileSize = 1024 * 1024;

    // Without a vault the passwords stay in the file.
    explicit SavedAccountStore(QString path, std::shared_ptr<platform::PasswordVault> passwords = nullptr);

    // Reads the file into the loaded list, newest login first.
    void load();
    const QList<SavedAccount>& accounts() const { return m_accounts; }

    // Writes the current account first (with the time now), then every loaded account whose
    // "account" differs from it. The loaded list itself does not change.
    bool save(const session::CurrentUser& user, const QString& keepPassword, const QString& autoLogin,
              const QDateTime& now = QDateTime::currentDateTime()) const;
    // Removes the first loaded account with exactly this text and rewrites the file without
    // any account of that text.
    bool remove(const QString& account);

    // The settings window's save, from its own copy of the list: the record of the current
    // account (the first whose "account" is `phone`) first, with "isAutoLogin" = autoLogin and,
    // when keepPassword is "1", the current password and "isKeepPwd" "1" (else its stored
    // ones), then every other record as it was, in order. Without such a record the others are
    // written and the current account is not added.
    static QList<SavedAccount> withSettings(const QList<SavedAccount>& loaded, const QString& phone,
                                            const QString& password, const QString& autoLogin,
                                            const QString& keepPassword);
    // Replaces the file with exactly these accounts ("userinfolist" null when there are none).
    bool writeList(const QList<SavedAccount>& accounts) const { return write(accounts); }

    // The list the login page's "bind" receives: {"UserInfoList":{"IsCancle":…,"recentUser":[…]}}
    // ("recentUser" is null without accounts), compact, members in name order.
    static QByteArray bindJson(const QList<SavedAccount>& accounts, const QString& loggedOut);
    static QList<SavedAccount> parse(const QByteArray& fileContent);
    static QString loginTimeText(const QDateTime& time);

private:
    bool write(const QList<SavedAccount>& accounts) const;
    // Missing, or a JSON object within the size bound.
    static bool isReadable(const QString& path);
    bool hasKeyring() const;
    // Removes the account's keyring entry unless it is known to have none.
    void forget(const QString& account) const;

    QString m_path;
    QList<SavedAccount> m_accounts;
    std::shared_ptr<platform::PasswordVault> m_passwords;
    // What the keyring is known to hold per account since the last load (no value: nothing), so
    // that a write stores only passwords that changed and removes only entries that exist.
    mutable QHash<QString, std::optional<QString>> m_inKeyring;
};

} // namespace account

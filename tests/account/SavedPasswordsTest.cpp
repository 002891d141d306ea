// Saved passwords in the desktop's keyring: where one is available the file keeps the accounts
// without their passwords; without one the file keeps them; moving between the two loses none.
#include "account/SavedAccountStore.h"
#include "platform/PasswordVault.h"
#include "session/CurrentUser.h"
#include "tests/support/Printers.h"

#include <QFile>
#include <QMap>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <json/json.h>

namespace {

using account::SavedAccount;
using account::SavedAccountStore;

// A keyring in memory. Asking it while it is unavailable is a fault of the caller: a keyring
// that is not there must cost nothing.
class MemoryVault : public platform::PasswordVault
{
public:
    // What available() reports; when it is false the other calls still act, but each records a
    // test failure.
    bool isAvailable = true;
    bool takesEntries = true; // false: every store is refused (a locked keyring, a dismissed prompt)
    // Keyed by account; QMap iterates in key order, which text() depends on.
    QMap<QString, QString> entries;

    bool available() const override { return isAvailable; }
    std::optional<QString> lookup(const QString& account) override
    {
        expectAvailable("lookup");
        if (!entries.contains(account))
            return std::nullopt;
        // An entry whose password is empty returns an empty string, not nullopt: absent and empty
        // stay distinct.
        return entries.value(account);
    }
    bool store(const QString& account, const QString& password) override
    {
        expectAvailable("store");
        // A refused store leaves the entries unchanged and returns false.
        if (!takesEntries)
            return false;
        entries.insert(account, password);
        return true;
    }
    bool remove(const QString& account) override
    {
        expectAvailable("remove");
        entries.remove(account);
        // Returns true whether or not the account had an entry.
        return true;
    }

    // "A:pa,B:pb", in account order.
    QString text() const
    {
        // Key order makes the text independent of insertion order; an empty map gives an empty
        // string.
        QStringList parts;
        for (auto it = entries.cbegin(); it != entries.cend(); ++it)
            parts.append(it.key() + QLatin1Char(':') + it.value());
        return parts.join(QLatin1Char(','));
    }

private:
    void expectAvailable(const char* call) const
    {
        // ADD_FAILURE is non-fatal, so the call goes on and the row still shows what the store
        // did.
        if (!isAvailable)
            ADD_FAILURE() << call << " asked of a keyring that is not available";
    }
};

// "account:password:isKeepPwd" per record, newest first.
QByteArray fileWith(const char* records)
{
    // Each record gets a LoginTime one below the previous: for "A:pa:1,B::0", A gets
    // 20261201090000 and B gets 20261201089999, so the first is the newest.
    Json::Value list(Json::arrayValue);
    qint64 time = 20261201090000;
    for (const QString& record : QString::fromLatin1(records).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // Every record needs all three fields; "C::0" splits into C, an empty password and 0.
        const QStringList f = record.split(QLatin1Char(':'));
        Json::Value o(Json::objectValue);
        o["account"] = f.at(0).toStdString();
        o["password"] = f.at(1).toStdString();
        o["isKeepPwd"] = f.at(2).toStdString();
        o["isAutoLogin"] = "0";
        o["LoginTime"] = std::to_string(time--);
        // Same form as user()'s headImageUrl.
        o["UserImgUrl"] = "http://img/" + f.at(0).toStdString();
        list.append(o);
    }
    Json::Value root(Json::objectValue);
    root["userinfolist"] = list;
    return QByteArray::fromStdString(Json::writeString(Json::StreamWriterBuilder(), root));
}

QString recordsText(const QList<SavedAccount>& accounts)
{
    QStringList parts;
    for (const SavedAccount& a : accounts)
        parts.append(a.account + QLatin1Char(':') + a.password + QLatin1Char(':') + a.isKeepPwd);
    return parts.join(QLatin1Char(','));
}

session::CurrentUser user(const char* phone, const char* password)
{
    session::CurrentUser u;
    u.phone = QString::fromLatin1(phone);
    u.password = QString::fromLatin1(password);
    u.headImageUrl = QStringLiteral("http://img/") + u.phone;
    return u;
}

class SavedPasswords : public ::testing::Test
{
protected:
    QString path() const { return m_dir.filePath(QStringLiteral("UserInfo.json")); }
    // ASSERT_TRUE inside a void helper only ends the helper; the calling test carries on.
    void writeFile(const QByteArray& text)
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QByteArray fileContent() const
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // What the file holds, read by a reader that knows no keyring.
    QString fileRecords() const { return recordsText(SavedAccountStore::parse(fileContent())); }

    QTemporaryDir m_dir;
    // Each test gets a new, empty and available vault.
    std::shared_ptr<MemoryVault> m_vault = std::make_shared<MemoryVault>();
};

enum class Action {
    Rewrite, // the settings window: the loaded list written back as it is
    Login, // `who` logs in with the password "new" and the keep-password choice `keep`
    Remove, // the login page removes `who`
};

struct KeyringRow
{
    const char* name;
    bool available;
    bool takesEntries;
    const char* fileBefore; // "account:password:isKeepPwd", newest first
    const char* keyringBefore; // "account:password"
    Action action;
    const char* who;
    const char* keep;
    const char* loaded; // the loaded list, as the login page gets it
    const char* fileAfter;
    // In account order, as text() gives it.
    const char* keyringAfter;
};

KAVREN_PRINT_ROW(KeyringRow)

class KeyringCases : public SavedPasswords, public ::testing::WithParamInterface<KeyringRow>
{
};

// The keyring is seeded straight into `entries` before availability is set, so seeding never
// triggers the unavailable-call failure.
TEST_P(KeyringCases, FileAndKeyringAfterLoadAndWrite)
{
    const KeyringRow& row = GetParam();
    writeFile(fileWith(row.fileBefore));
    // section(':', 1) keeps everything after the first colon as the password.
    for (const QString& entry : QString::fromLatin1(row.keyringBefore).split(QLatin1Char(','), Qt::SkipEmptyParts))
        m_vault->entries.insert(entry.section(QLatin1Char(':'), 0, 0), entry.section(QLatin1Char(':'), 1));
    m_vault->isAvailable = row.available;
    m_vault->takesEntries = row.takesEntries;

    SavedAccountStore store(path(), m_vault);
    store.load();
    EXPECT_EQ(recordsText(store.accounts()), QString::fromLatin1(row.loaded));
    const QString who = QString::fromLatin1(row.who);
    switch (row.action) {
    case Action::Rewrite:
        ASSERT_TRUE(store.writeList(store.accounts()));
        break;
    case Action::Login:
        // 2027-01-01 is later than every time fileWith writes, so the account that logs in is
        // listed first, e.g. "B:new:1,A:pa:1".
        ASSERT_TRUE(store.save(user(row.who, "new"), QString::fromLatin1(row.keep), QStringLiteral("0"),
                               QDateTime(QDate(2027, 1, 1), QTime(0, 0))));
        break;
    case Action::Remove:
        ASSERT_TRUE(store.remove(who));
        break;
    }
    EXPECT_EQ(fileRecords(), QString::fromLatin1(row.fileAfter));
    EXPECT_EQ(m_vault->text(), QString::fromLatin1(row.keyringAfter));
    // The passwords stay usable in this run, wherever they went.
    if (row.action == Action::Rewrite) {
        EXPECT_EQ(recordsText(store.accounts()), QString::fromLatin1(row.loaded));
    }
}

// In refusedStoreStaysInFile, B's password is loaded from the keyring; C's "new" is refused by the
// vault, so it stays in C's record, and A keeps "pa" in the file, leaving the keyring at "B:pb".
INSTANTIATE_TEST_SUITE_P(
    Table, KeyringCases,
    ::testing::Values(KeyringRow { "fileMovesToKeyring", true, true, "A:pa:1,B:pb:1,C::0", "", Action::Rewrite, "", "",
                                   "A:pa:1,B:pb:1,C::0", "A::1,B::1,C::0", "A:pa,B:pb" },
                      KeyringRow { "fileIsNewerThanKeyring", true, true, "A:pa:1", "A:old", Action::Rewrite, "", "",
                                   "A:pa:1", "A::1", "A:pa" },
                      KeyringRow { "keyringOnlyIsLookedUp", true, true, "A::1,B::0", "A:pa", Action::Rewrite, "", "",
                                   "A:pa:1,B::0", "A::1,B::0", "A:pa" },
                      KeyringRow { "noKeyringFileKeeps", false, true, "A:pa:1", "", Action::Login, "B", "1", "A:pa:1",
                                   "B:new:1,A:pa:1", "" },
                      KeyringRow { "noKeyringLeavesItsEntries", false, true, "A::1", "A:pa", Action::Login, "B", "1",
                                   "A::1", "B:new:1,A::1", "A:pa" },
                      KeyringRow { "loginReplacesEntry", true, true, "A::1", "A:old", Action::Login, "A", "1",
                                   "A:old:1", "A::1", "A:new" },
                      KeyringRow { "keepPasswordOffRemovesEntry", true, true, "A::1,B::1", "A:pa,B:pb", Action::Login,
                                   "A", "0", "A:pa:1,B:pb:1", "A::0,B::1", "B:pb" },
                      KeyringRow { "removeTakesEntry", true, true, "A::1,B::1", "A:pa,B:pb", Action::Remove, "A", "",
                                   "A:pa:1,B:pb:1", "B::1", "B:pb" },
                      KeyringRow { "refusedStoreStaysInFile", true, false, "A:pa:1,B::1", "B:pb", Action::Login, "C",
                                   "1", "A:pa:1,B:pb:1", "C:new:1,A:pa:1,B::1", "B:pb" },
                      KeyringRow { "olderRecordKeepsItsOwnPassword", true, true, "A:pa:1,A:older:1", "",
                                   Action::Rewrite, "", "", "A:pa:1,A:older:1", "A::1,A:older:1", "A:pa" }),
    [](const ::testing::TestParamInfo<KeyringRow>& row) { return std::string(row.param.name); });

TEST_F(SavedPasswords, WithoutAVaultTheFileIsWrittenAsBefore)
{
    // Without a vault, the rewritten file parses the same as before and still holds A's password.
    const QByteArray before = fileWith("A:pa:1,B::0");
    writeFile(before);
    SavedAccountStore store(path());
    store.load();
    ASSERT_TRUE(store.writeList(store.accounts()));
    EXPECT_EQ(SavedAccountStore::parse(fileContent()), SavedAccountStore::parse(before));
    EXPECT_TRUE(fileContent().contains("\"password\":\"pa\""));
}

TEST_F(SavedPasswords, MovingBetweenSessionsWithAndWithoutKeyringLosesNoPassword)
{
    const QDateTime t0(QDate(2026, 12, 1), QTime(9, 0));
    auto login = [&](const char* phone, const char* password, const QDateTime& when) {
        SavedAccountStore store(path(), m_vault);
        store.load();
        ASSERT_TRUE(store.save(user(phone, password), QStringLiteral("1"), QStringLiteral("1"), when));
    };
    // A desktop with a keyring.
    login("A", "pa", t0);
    // A keyring is available, so A's password leaves the file for the keyring.
    EXPECT_EQ(fileRecords(), QStringLiteral("A::1"));
    EXPECT_EQ(m_vault->text(), QStringLiteral("A:pa"));
    // A bare session: A is listed without its password, B's stays in the file.
    m_vault->isAvailable = false;
    {
        SavedAccountStore store(path(), m_vault);
        store.load();
        EXPECT_EQ(recordsText(store.accounts()), QStringLiteral("A::1"));
    }
    // B logs in while the keyring is unavailable, so "pb" stays in B's record and A's entry is
    // never touched.
    login("B", "pb", t0.addSecs(60));
    EXPECT_EQ(fileRecords(), QStringLiteral("B:pb:1,A::1"));
    // The keyring again: both passwords are offered, and the next write leaves none in the file.
    m_vault->isAvailable = true;
    SavedAccountStore store(path(), m_vault);
    store.load();
    // B's password comes from the file and A's from the keyring.
    EXPECT_EQ(recordsText(store.accounts()), QStringLiteral("B:pb:1,A:pa:1"));
    // bindJson alone keeps the passwords it is given, so the emptying seen next comes from
    // writeList with a vault.
    EXPECT_TRUE(SavedAccountStore::bindJson(store.accounts(), QStringLiteral("0")).contains("\"password\":\"pa\""));
    ASSERT_TRUE(store.writeList(store.accounts()));
    // Writing with the keyring back moves B's password out of the file as well.
    EXPECT_EQ(fileRecords(), QStringLiteral("B::1,A::1"));
    EXPECT_EQ(m_vault->text(), QStringLiteral("A:pa,B:pb"));
}

} // namespace

// The local user files: saved accounts, the login page's account list, the clear-cache
// marker and the user info the login page hands over.
#include "account/CacheClearMarker.h"
#include "account/SavedAccountStore.h"
#include "account/UserInfoReader.h"
#include "account/UserSettings.h"
#include "session/CurrentUser.h"
#include "tests/support/Printers.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using account::SavedAccount;
using account::SavedAccountStore;

// Each test gets a fresh temporary directory, so the account file starts absent.
class SavedAccountsTest : public ::testing::Test
{
protected:
    QString path() const { return m_dir.filePath(QStringLiteral("UserInfo.json")); }
    QByteArray content() const
    {
        QFile f(path());
        // A file that cannot be opened reads as empty bytes.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void writeContent(const QByteArray& text)
    {
        QFile f(path());
        // An ASSERT in a void helper only returns from the helper; the test goes on and fails
        // later on the content.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    static session::CurrentUser user(const char* phone, const char* password = "pw")
    {
        session::CurrentUser u;
        u.phone = QString::fromLatin1(phone);
        u.password = QString::fromLatin1(password);
        // The head image URL is built from the phone, so each saved image shows which login wrote
        // it.
        u.headImageUrl = QStringLiteral("http://img/") + u.phone;
        return u;
    }
    // One login: the window loads the file at its start, the login step saves.
    void login(const char* phone, const QDateTime& when, const char* keep = "1")
    {
        // Each call uses a new store that loads before saving, as a window start does, so every
        // login sees what the previous one wrote.
        SavedAccountStore store(path());
        store.load();
        ASSERT_TRUE(store.save(user(phone), QString::fromLatin1(keep), QStringLiteral("0"), when));
    }
    QTemporaryDir m_dir;
};

TEST_F(SavedAccountsTest, LoginsABAGiveAThenB)
{
    const QDateTime t0(QDate(2026, 12, 1), QTime(9, 0, 0));
    login("A", t0);
    login("B", t0.addSecs(60));
    login("A", t0.addSecs(120));
    // The three logins are a minute apart. A's second login replaces its first entry, takes the
    // newest stamp and comes first. Members are written in alphabetical order, followed by a
    // newline.
    EXPECT_EQ(content(),
              QByteArray("{\"userinfolist\":[{\"LoginTime\":\"20261201090200\",\"UserImgUrl\":\"http://img/A\","
                         "\"account\":\"A\",\"isAutoLogin\":\"0\",\"isKeepPwd\":\"1\",\"password\":\"pw\"},"
                         "{\"LoginTime\":\"20261201090100\",\"UserImgUrl\":\"http://img/B\",\"account\":\"B\","
                         "\"isAutoLogin\":\"0\",\"isKeepPwd\":\"1\",\"password\":\"pw\"}]}\n"));
    SavedAccountStore store(path());
    store.load();
    ASSERT_EQ(store.accounts().size(), 2);
    EXPECT_EQ(store.accounts().at(0).account, QStringLiteral("A"));
    EXPECT_EQ(store.accounts().at(1).account, QStringLiteral("B"));
}

TEST_F(SavedAccountsTest, PasswordOnlyWhenKeptAndFileIsPrivate)
{
    // With keep "0" the account is saved without its password.
    login("A", QDateTime::currentDateTime(), "0");
    SavedAccountStore store(path());
    store.load();
    ASSERT_EQ(store.accounts().size(), 1);
    EXPECT_EQ(store.accounts().first().password, QString());
    EXPECT_EQ(store.accounts().first().isKeepPwd, QStringLiteral("0"));
    // Only the group and other bits are checked, and none of them may be set.
    EXPECT_EQ(QFile::permissions(path())
                  & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
}

TEST_F(SavedAccountsTest, OnlyTheCurrentAccountIsDeduplicated)
{
    writeContent("{\"userinfolist\":[{\"account\":\"B\",\"LoginTime\":\"2\"},{\"account\":\"B\",\"LoginTime\":\"1\"},"
                 "{\"account\":\"A\",\"LoginTime\":\"3\"}]}");
    // A is not in the file, so it is added at the front. The two B entries are not the current
    // account, so both stay.
    login("A", QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    SavedAccountStore store(path());
    store.load();
    QStringList accounts;
    for (const SavedAccount& a : store.accounts())
        accounts.append(a.account);
    EXPECT_EQ(accounts, (QStringList { QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("B") }));
}

TEST_F(SavedAccountsTest, NonDigitTimesLoadAndSortAfterRealTimes)
{
    // "nan" and "inf" read as numbers to Qt; they must not break the order of the others.
    writeContent("{\"userinfolist\":[{\"account\":\"old\",\"LoginTime\":\"20250101000000\"},"
                 "{\"account\":\"x\",\"LoginTime\":\"abc\"},{\"account\":\"n\",\"LoginTime\":\"nan\"},"
                 "{\"account\":\"y\",\"LoginTime\":\"\"},{\"account\":\"i\",\"LoginTime\":\"inf\"},"
                 "{\"account\":\"z\",\"LoginTime\":\"20260101000000\"}]}");
    SavedAccountStore store(path());
    store.load();
    // All six accounts load. Only the first two places are checked: the newer real stamp comes
    // before the older one, and the order of the four non-digit stamps is left open.
    ASSERT_EQ(store.accounts().size(), 6);
    EXPECT_EQ(store.accounts().at(0).account, QStringLiteral("z"));
    EXPECT_EQ(store.accounts().at(1).account, QStringLiteral("old"));
}

TEST_F(SavedAccountsTest, RemovingAnUnknownAccountRewritesUnchanged)
{
    writeContent("{ \"userinfolist\" : [ { \"account\" : \"A\", \"password\" : \"p\", \"isKeepPwd\" : \"1\", "
                 "\"isAutoLogin\" : \"1\", \"LoginTime\" : \"5\", \"UserImgUrl\" : \"u\" } ] }");
    SavedAccountStore store(path());
    store.load();
    // Removing an absent account still succeeds and rewrites the file in the store's own form: no
    // spaces, members sorted.
    ASSERT_TRUE(store.remove(QStringLiteral("nobody")));
    EXPECT_EQ(content(),
              QByteArray("{\"userinfolist\":[{\"LoginTime\":\"5\",\"UserImgUrl\":\"u\",\"account\":\"A\","
                         "\"isAutoLogin\":\"1\",\"isKeepPwd\":\"1\",\"password\":\"p\"}]}\n"));
    ASSERT_TRUE(store.remove(QStringLiteral("A")));
    // The last account gone, the list is written as null.
    EXPECT_EQ(content(), QByteArray("{\"userinfolist\":null}\n"));
    EXPECT_TRUE(store.accounts().isEmpty());
}

struct MalformedRow
{
    const char* name;
    const char* content;
    int accounts;
};

KAVREN_PRINT_ROW(MalformedRow)

class MalformedAccounts : public SavedAccountsTest, public ::testing::WithParamInterface<MalformedRow>
{
};

// Each row gives a file content and the number of accounts that load from it.
TEST_P(MalformedAccounts, ReadAsFewerOrNoAccounts)
{
    writeContent(GetParam().content);
    SavedAccountStore store(path());
    store.load();
    EXPECT_EQ(store.accounts().size(), GetParam().accounts);
}

// In elementNotObject the number is skipped and A is kept. In memberArray the one entry counts
// even though its members have the wrong types. The name column names each generated case.
INSTANTIATE_TEST_SUITE_P(
    Table, MalformedAccounts,
    ::testing::Values(MalformedRow { "notJson", "{\"userinfolist\":[", 0 }, MalformedRow { "rootArray", "[1,2]", 0 },
                      MalformedRow { "rootString", "\"x\"", 0 },
                      MalformedRow { "listIsObject", "{\"userinfolist\":{}}", 0 },
                      MalformedRow { "listNull", "{\"userinfolist\":null}", 0 },
                      MalformedRow { "elementNotObject", "{\"userinfolist\":[3,{\"account\":\"A\"}]}", 1 },
                      MalformedRow { "memberArray", "{\"userinfolist\":[{\"account\":[1],\"password\":{}}]}", 1 },
                      MalformedRow { "empty", "", 0 }),
    [](const ::testing::TestParamInfo<MalformedRow>& row) { return std::string(row.param.name); });

TEST(BindJson, AlphabeticalMembersAndNullWithoutAccounts)
{
    // This is the login page's list: members are sorted, recentUser is null without accounts, and
    // IsCancle is written as passed.
    EXPECT_EQ(SavedAccountStore::bindJson({}, QStringLiteral("1")),
              QByteArray("{\"UserInfoList\":{\"IsCancle\":\"1\",\"recentUser\":null}}\n"));
    // The field order is account, password, isAutoLogin, isKeepPwd, loginTime and image URL. The
    // login time does not appear in the output, and the image URL is written as headImageUrl.
    const QList<SavedAccount> accounts { SavedAccount { QStringLiteral("A"), QStringLiteral("p"), QStringLiteral("1"),
                                                        QStringLiteral("1"), QStringLiteral("9"),
                                                        QStringLiteral("http://h/a.png") },
                                         SavedAccount { QStringLiteral("B"), QString(), QStringLiteral("0"),
                                                        QStringLiteral("0"), QStringLiteral("8"), QString() } };
    EXPECT_EQ(
        SavedAccountStore::bindJson(accounts, QStringLiteral("0")),
        QByteArray("{\"UserInfoList\":{\"IsCancle\":\"0\",\"recentUser\":[{\"account\":\"A\",\"headImageUrl\":"
                   "\"http://h/a.png\",\"isAutoLogin\":\"1\",\"isKeepPwd\":\"1\",\"password\":\"p\"},{\"account\":"
                   "\"B\",\"headImageUrl\":\"\",\"isAutoLogin\":\"0\",\"isKeepPwd\":\"0\",\"password\":\"\"}]}}\n"));
}

struct MarkerRow
{
    const char* name;
    const char* content;
    bool clears;
};

KAVREN_PRINT_ROW(MarkerRow)

class ClearCacheMarker : public ::testing::TestWithParam<MarkerRow>
{
};

// Builds a cache holding a nested read-only file, plus a marker with the row's content. consume
// must report whether it cleared, and the cache and the marker are then either both removed or
// both kept.
TEST_P(ClearCacheMarker, FirstWordExactlyTrue)
{
    QTemporaryDir dir;
    const QString cache = dir.filePath(QStringLiteral("cache"));
    ASSERT_TRUE(QDir().mkpath(cache + QStringLiteral("/Default/deep")));
    QFile inner(cache + QStringLiteral("/Default/deep/file"));
    ASSERT_TRUE(inner.open(QIODevice::WriteOnly));
    inner.write("x");
    inner.close();
    QFile::setPermissions(inner.fileName(), QFile::ReadOwner); // read-only files go too
    const QString markerPath = dir.filePath(QStringLiteral("clrCache.txt"));
    QFile marker(markerPath);
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.write(GetParam().content);
    marker.close();

    EXPECT_EQ(account::CacheClearMarker::consume(markerPath, cache), GetParam().clears);
    EXPECT_EQ(QFile::exists(cache), !GetParam().clears);
    EXPECT_EQ(QFile::exists(markerPath), !GetParam().clears);
}

// The first word, after leading blanks, must equal "true" exactly. Case matters and a longer word
// does not count, but any words after it are ignored.
INSTANTIATE_TEST_SUITE_P(Table, ClearCacheMarker,
                         ::testing::Values(MarkerRow { "exact", "true", true },
                                           MarkerRow { "leadingBlank", " true", true },
                                           MarkerRow { "trailingWords", "true please\n", true },
                                           MarkerRow { "capital", "True", false },
                                           MarkerRow { "longer", "truex", false }, MarkerRow { "empty", "", false },
                                           MarkerRow { "other", "false", false }),
                         [](const ::testing::TestParamInfo<MarkerRow>& row) { return std::string(row.param.name); });

TEST(ClearCacheMarkerFile, MissingMarkerDoesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("cache"))));
    // With no marker file nothing is cleared and false is returned.
    EXPECT_FALSE(account::CacheClearMarker::consume(dir.filePath(QStringLiteral("clrCache.txt")),
                                                    dir.filePath(QStringLiteral("cache"))));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("cache"))));
}

TEST(UserInfo, ReadsDataClassesMessagesAndRights)
{
    session::CurrentUser user;
    // Coins and VipLevel arrive as numbers and are kept as text. msgList is not empty, so the
    // whole text becomes the pending message list.
    const QByteArray info
        = "{\"userInfo\":{\"Data\":{\"Id\":\"u1\",\"Phone\":\"13800000000\",\"HeadImageUrl\":\"h\","
          "\"Coins\":120,\"Password\":\"pw\",\"VipLevel\":3,\"ClassInfo\":[{\"Id\":2,\"HasJoined\":true},"
          "{\"Id\":7,\"HasJoined\":true},{\"Id\":4,\"HasJoined\":false}]}},"
          "\"msgList\":[{\"Id\":1}],\"userRight\":[{\"Name\":\"n\",\"Action\":2,\"LinkUrl\":\"l\"}]}";
    ASSERT_TRUE(account::UserInfoReader::read(info, user));
    EXPECT_EQ(user.id, QStringLiteral("u1"));
    EXPECT_EQ(user.phone, QStringLiteral("13800000000"));
    EXPECT_EQ(user.coins, QStringLiteral("120"));
    EXPECT_EQ(user.vipLevel, QStringLiteral("3"));
    // Ids 2 and 7 joined: class 2 only; class 4 present but not joined.
    EXPECT_TRUE(user.hasJoined(2));
    EXPECT_FALSE(user.hasJoined(4));
    EXPECT_TRUE(user.classPresent[3]);
    EXPECT_FALSE(user.hasJoined(1) || user.hasJoined(3) || user.hasJoined(5));
    EXPECT_TRUE(user.hasPendingMessages);
    EXPECT_EQ(user.pendingMessageList, info);
    ASSERT_EQ(user.userRights.size(), 1);
    EXPECT_EQ(user.userRights.first().action, 2);

    // A second step: rights are appended, an empty message list clears the flag, classes renew.
    ASSERT_TRUE(account::UserInfoReader::read("{\"userInfo\":{\"Data\":{\"Phone\":\"139\"}},\"msgList\":[],"
                                              "\"userRight\":[{\"Name\":\"m\",\"Action\":1,\"LinkUrl\":\"k\"}]}",
                                              user));
    EXPECT_EQ(user.phone, QStringLiteral("139"));
    EXPECT_TRUE(user.id.isEmpty()) << "an absent member reads as empty text";
    EXPECT_FALSE(user.hasPendingMessages);
    EXPECT_EQ(user.userRights.size(), 2);
    // The second text carries no ClassInfo, so class 2 from the first text no longer counts as
    // joined.
    EXPECT_FALSE(user.hasJoined(2));
}

TEST(UserInfo, NotJsonChangesNothingAndWrongTypesAreSkipped)
{
    session::CurrentUser user;
    user.phone = QStringLiteral("old");
    // A text that does not parse returns false before the user is touched.
    EXPECT_FALSE(account::UserInfoReader::read("not json", user));
    EXPECT_EQ(user.phone, QStringLiteral("old"));
    // Wrong types, member by member: Phone as an array keeps the old phone, VipLevel as a string
    // stays empty, Coins as a string is taken, a string Id skips class 1, and a string Action
    // drops that right.
    ASSERT_TRUE(account::UserInfoReader::read(
        "{\"userInfo\":{\"Data\":{\"Phone\":[1],\"VipLevel\":\"3\",\"Coins\":\"7\",\"ClassInfo\":[{\"Id\":\"1\","
        "\"HasJoined\":true},{\"Id\":3,\"HasJoined\":1}]}},\"userRight\":[{\"Name\":\"n\",\"Action\":\"x\"}]}",
        user));
    EXPECT_EQ(user.phone, QStringLiteral("old"));
    EXPECT_EQ(user.coins, QStringLiteral("7"));
    EXPECT_TRUE(user.vipLevel.isEmpty());
    EXPECT_FALSE(user.hasJoined(1));
    EXPECT_TRUE(user.hasJoined(3)) << "a number read as a boolean is true when not 0";
    EXPECT_TRUE(user.userRights.isEmpty());
}

TEST(UserSettingsFile, KeysOfTheIniFile)
{
    QTemporaryDir dir;
    account::UserSettings settings(dir.path());
    // With no file, the defaults are not logged out, push id "0" and tip check off.
    EXPECT_FALSE(settings.logOut());
    EXPECT_EQ(settings.pushId(QStringLiteral("138")), QStringLiteral("0"));
    settings.setLogOut(true);
    settings.setPushId(QStringLiteral("138"), QStringLiteral("42"));
    settings.setMip(QStringLiteral("0A-1B-2C-3D-4E-5F"));
    settings.setCancelRemind(true);
    QFile f(settings.path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Each setter writes its own section, and the push id's section name starts with the phone.
    EXPECT_EQ(f.readAll(),
              QByteArray("[LogOut]\nLogOut=1\n[138PushID]\nPushID=42\n[MIP]\nmip=0A-1B-2C-3D-4E-5F\n"
                         "[SystemSet]\nCancelRemind=1\n"));
    EXPECT_FALSE(settings.tipCheck());
    EXPECT_TRUE(settings.cancelRemind());
}

QByteArray deepArray(int depth)
{
    // For example, depth 3 gives "[[[]]]".
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

TEST_F(SavedAccountsTest, HostileFilesReadAsNoAccountsWithoutThrowing)
{
    // Nesting at two depths must load as no accounts, without an exception.
    for (int depth : { 1100, 100000 }) {
        writeContent(QByteArray(QByteArray("{\"userinfolist\":") + deepArray(depth) + "}"));
        SavedAccountStore store(path());
        EXPECT_NO_THROW(store.load());
        EXPECT_TRUE(store.accounts().isEmpty());
    }
}

TEST_F(SavedAccountsTest, AFileBeyondTheBoundReadsAsMalformedAndIsKeptAsideOnSave)
{
    // Thousands of valid accounts beyond the bound: not read at all.
    QByteArray text("{\"userinfolist\":[");
    const QByteArray one("{\"LoginTime\":\"20261201090000\",\"UserImgUrl\":\"\",\"account\":\"1380000\","
                         "\"isAutoLogin\":\"0\",\"isKeepPwd\":\"0\",\"password\":\"\"},");
    // Adds one account record per pass until the text is over the size bound, then drops the last
    // comma and closes the list.
    while (text.size() <= SavedAccountStore::kMaxFileSize)
        text += one;
    text.chop(1);
    text += "]}\n";
    writeContent(text);
    SavedAccountStore store(path());
    store.load();
    EXPECT_TRUE(store.accounts().isEmpty());
    // The save starts from the empty list that load produced, so only A is written.
    ASSERT_TRUE(store.save(user("A"), QStringLiteral("0"), QStringLiteral("0")));
    EXPECT_LT(content().size(), 1000) << "the next save writes only what was read";
    // What could not be read is not lost: it stays beside the new file, once.
    QFile aside(path() + QStringLiteral(".unreadable"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), text);
    // A second save finds the aside file already there and makes no other, so the directory holds
    // exactly two files.
    ASSERT_TRUE(store.save(user("B"), QStringLiteral("0"), QStringLiteral("0")));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList { QStringLiteral("UserInfo.json"), QStringLiteral("UserInfo.json.unreadable") }));
}

TEST_F(SavedAccountsTest, AFileThatIsNotOurJsonIsKeptAsideAndAReadableOneIsNot)
{
    // Both a text that does not parse and JSON whose root is not an object are kept aside by the
    // next login.
    for (const QByteArray& text : { QByteArray("not json"), QByteArray("[1,2]") }) {
        SCOPED_TRACE(text.toStdString());
        QFile::remove(path() + QStringLiteral(".unreadable"));
        writeContent(text);
        login("A", QDateTime::currentDateTime());
        QFile aside(path() + QStringLiteral(".unreadable"));
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
        EXPECT_EQ(aside.readAll(), text);
    }
    QFile::remove(path() + QStringLiteral(".unreadable"));
    // The file now holds A's account, so B's login reads it and keeps nothing aside.
    login("B", QDateTime::currentDateTime());
    EXPECT_FALSE(QFile::exists(path() + QStringLiteral(".unreadable")));
}

TEST(UserSettingsFile, AFileThatCannotBeReadIsKeptAsideBeforeAWrite)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("UserInfo.ini"));
    // The two high bytes make the file unreadable as text, although its first lines look like
    // valid sections.
    const QByteArray notText("[LogOut]\nLogOut=1\n\xff\xfe not text");
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(notText);
    }
    account::UserSettings settings(dir.path());
    EXPECT_FALSE(settings.logOut()) << "a file that is not text reads as missing";
    // This first write keeps the unreadable file aside and then stores the setting, which reads
    // back as set.
    settings.setTipCheck(true);
    EXPECT_TRUE(settings.tipCheck());
    QFile aside(ini + QStringLiteral(".unreadable"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), notText);
    // A second write finds a readable file and keeps nothing more aside.
    settings.setCancelRemind(true);
    EXPECT_FALSE(QFile::exists(ini + QStringLiteral(".unreadable-2")));
    EXPECT_TRUE(settings.tipCheck());
}

TEST_F(SavedAccountsTest, SavingThroughALinkReplacesTheLinkNotItsTarget)
{
    QTemporaryDir other;
    const QString target = other.filePath(QStringLiteral("notes.txt"));
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("somebody else's file");
    }
    // The target is readable by others, so the test can see that saving leaves its mode alone.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    // The account file's path is a symbolic link to a file in another directory.
    ASSERT_TRUE(QFile::link(target, path()));
    login("A", QDateTime::currentDateTime());
    QFile t(target);
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    EXPECT_EQ(t.readAll(), QByteArray("somebody else's file"));
    EXPECT_TRUE(QFile::permissions(target) & QFile::ReadOther) << "the target's mode stays";
    // After the save, the path is a regular file that holds the account.
    EXPECT_FALSE(QFileInfo(path()).isSymLink());
    EXPECT_TRUE(content().contains("\"account\":\"A\""));
}

TEST(UserSettingsFile, SavingThroughALinkReplacesTheLinkNotItsTarget)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("elsewhere.ini"));
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Other]\nkey=value\n");
    }
    const QString ini = dir.filePath(QStringLiteral("UserInfo.ini"));
    ASSERT_TRUE(QFile::link(target, ini));
    // The write lands in a new file at the link's path, so a fresh UserSettings reads LogOut as
    // set while the target keeps its text.
    account::UserSettings(dir.path()).setLogOut(true);
    QFile t(target);
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    EXPECT_EQ(t.readAll(), QByteArray("[Other]\nkey=value\n"));
    EXPECT_FALSE(QFileInfo(ini).isSymLink());
    EXPECT_TRUE(account::UserSettings(dir.path()).logOut());
}

TEST(UserInfo, DeepNestingChangesNothingAndNeverThrows)
{
    session::CurrentUser user;
    user.phone = QStringLiteral("kept");
    for (int depth : { 1100, 100000 }) {
        bool read = true;
        const QByteArray text = QByteArray("{\"userInfo\":{\"Data\":") + deepArray(depth) + "}}";
        // read starts as true, so a throw and a true result both fail the expectation that
        // follows.
        EXPECT_NO_THROW(read = account::UserInfoReader::read(text, user));
        EXPECT_FALSE(read);
        EXPECT_EQ(user.phone, QStringLiteral("kept"));
    }
}

SavedAccount account(const char* name, const char* password, const char* keep, const char* autoLogin)
{
    // The helper takes keep before autoLogin, but the struct holds isAutoLogin before isKeepPwd,
    // so the two are swapped here. Every entry gets the same login time.
    return SavedAccount { QString::fromLatin1(name),        QString::fromLatin1(password),
                          QString::fromLatin1(autoLogin),   QString::fromLatin1(keep),
                          QStringLiteral("20261201090000"), QStringLiteral("http://img/") + QString::fromLatin1(name) };
}

TEST(SettingsSave, TheCurrentAccountFirstWithTheChoicesTheOthersUnchanged)
{
    const QList<SavedAccount> loaded { account("B", "pb", "1", "1"), account("A", "old", "0", "0"),
                                       account("C", "", "0", "0") };
    // Autostart on: auto-login and the kept password.
    QList<SavedAccount> out = SavedAccountStore::withSettings(loaded, QStringLiteral("A"), QStringLiteral("new"),
                                                              QStringLiteral("1"), QStringLiteral("1"));
    ASSERT_EQ(out.size(), 3);
    EXPECT_EQ(out.at(0).account, QStringLiteral("A"));
    EXPECT_EQ(out.at(0).isAutoLogin, QStringLiteral("1"));
    EXPECT_EQ(out.at(0).password, QStringLiteral("new"));
    EXPECT_EQ(out.at(0).isKeepPwd, QStringLiteral("1"));
    EXPECT_EQ(out.at(0).loginTime, QStringLiteral("20261201090000")) << "the stored time stays";
    // The other accounts follow in their loaded order.
    EXPECT_EQ(out.at(1).account, QStringLiteral("B"));
    EXPECT_EQ(out.at(2).account, QStringLiteral("C"));
    // Autostart off, auto-login on: only the flag changes.
    out = SavedAccountStore::withSettings(loaded, QStringLiteral("A"), QStringLiteral("new"), QStringLiteral("1"),
                                          QStringLiteral("0"));
    EXPECT_EQ(out.at(0).isAutoLogin, QStringLiteral("1"));
    // Without autostart, A keeps its stored password and its keep flag.
    EXPECT_EQ(out.at(0).password, QStringLiteral("old"));
    EXPECT_EQ(out.at(0).isKeepPwd, QStringLiteral("0"));
    // Not in the list: the others only; the current account is not added.
    out = SavedAccountStore::withSettings(loaded, QStringLiteral("Z"), QStringLiteral("x"), QStringLiteral("1"),
                                          QStringLiteral("1"));
    // An unknown account leaves the list exactly as loaded.
    EXPECT_EQ(out, loaded);
}

TEST_F(SavedAccountsTest, AnEmptyListIsWrittenAsNull)
{
    SavedAccountStore store(path());
    // writeList with no accounts succeeds and writes null, as removing the last account does.
    ASSERT_TRUE(store.writeList({}));
    EXPECT_EQ(content(), QByteArray("{\"userinfolist\":null}\n"));
}

} // namespace

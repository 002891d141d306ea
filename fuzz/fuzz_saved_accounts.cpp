// "UserInfo.json" of any content (account::SavedAccountStore::parse), the login page's list
// made from it (bindJson), and the file written back from it. The first byte says whether the
// user logged out ("IsCancle"); the rest is the file. Every object of "userinfolist" must come
// out as one account, newest login first; the page's list must carry exactly those accounts in
// that order; and the file written from them must read back as the same list.
#include "account/SavedAccount.h"
#include "account/SavedAccountStore.h"
#include "fuzz/FuzzSupport.h"
#include "platform/JsonReader.h"
#include "platform/MemberReader.h"

#include <QDir>
#include <QList>

#include <json/value.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <tuple>

namespace {

using account::SavedAccount;
using account::SavedAccountStore;

// The order the store sorts by: the login time as a number, 0 when it is none.
double timeOf(const SavedAccount& a)
{
    // The store's own rule: a time that is no finite number counts as the oldest.
    bool ok = false;
    const double value = a.loginTime.toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

auto fields(const SavedAccount& a)
{
    return std::tie(a.account, a.password, a.isAutoLogin, a.isKeepPwd, a.loginTime, a.userImgUrl);
}

QString textOf(const Json::Value& v)
{
    return v.isString() ? QString::fromStdString(v.asString()) : QStringLiteral("<not text>");
}

void checkOrder(const QList<SavedAccount>& accounts)
{
    for (qsizetype i = 1; i < accounts.size(); ++i)
        FUZZ_CHECK(timeOf(accounts[i - 1]) >= timeOf(accounts[i]),
                   "account " + std::to_string(i) + " is newer than the one before it");
}

void checkBindList(const QList<SavedAccount>& accounts, const QString& loggedOut)
{
    const QByteArray bind = SavedAccountStore::bindJson(accounts, loggedOut);
    Json::Value root;
    FUZZ_CHECK(platform::JsonReader::parse(bind, &root) && root.isObject(), bind.toStdString());
    const Json::Value& inner = root["UserInfoList"];
    FUZZ_CHECK(inner.isObject() && textOf(inner["IsCancle"]) == loggedOut, bind.toStdString());
    const Json::Value& recent = inner["recentUser"];
    if (accounts.isEmpty()) {
        FUZZ_CHECK(recent.isNull(), bind.toStdString());
        return;
    }
    FUZZ_CHECK(recent.isArray() && recent.size() == static_cast<Json::ArrayIndex>(accounts.size()), bind.toStdString());
    for (Json::ArrayIndex i = 0; i < recent.size(); ++i) {
        const SavedAccount& a = accounts[static_cast<qsizetype>(i)];
        const Json::Value& o = recent[i];
        FUZZ_CHECK(textOf(o["account"]) == a.account && textOf(o["password"]) == a.password
                       && textOf(o["isAutoLogin"]) == a.isAutoLogin && textOf(o["isKeepPwd"]) == a.isKeepPwd
                       && textOf(o["headImageUrl"]) == a.userImgUrl,
                   "entry " + std::to_string(i) + " of " + bind.toStdString());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QString loggedOut = data[0] & 1 ? QStringLiteral("1") : QStringLiteral("0");
    const QByteArray file(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    const QList<SavedAccount> accounts = SavedAccountStore::parse(file);

    // One account per object of the list, whatever else the list holds.
    Json::Value root;
    qsizetype objects = 0;
    if (platform::MemberReader::parse(file, &root) && root["userinfolist"].isArray()) {
        for (const Json::Value& entry : root["userinfolist"])
            objects += entry.isObject() ? 1 : 0;
    }
    FUZZ_CHECK(accounts.size() == objects,
               std::to_string(accounts.size()) + " accounts from " + std::to_string(objects) + " objects");
    checkOrder(accounts);
    checkBindList(accounts, loggedOut);

    // Written (no keyring: the passwords stay in the file) and read again, the list is the same.
    const QString dir = fuzz::processTempDir() + QStringLiteral("/accounts");
    QDir(dir).removeRecursively();
    FUZZ_CHECK(QDir().mkpath(dir), "");
    SavedAccountStore store(dir + QStringLiteral("/UserInfo.json"));
    FUZZ_CHECK(store.writeList(accounts), "the list could not be written");
    store.load();
    const QList<SavedAccount>& reread = store.accounts();
    FUZZ_CHECK(reread.size() == accounts.size(), "");
    for (qsizetype i = 0; i < reread.size(); ++i)
        FUZZ_CHECK(fields(reread[i]) == fields(accounts[i]), "account " + std::to_string(i) + " changed on the way");
    return 0;
}

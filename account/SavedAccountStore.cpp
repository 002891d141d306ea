#include "account/SavedAccountStore.h"

#include "platform/AtomicFile.h"
#include "platform/CompactJson.h"
#include "platform/MemberReader.h"
#include "platform/PasswordVault.h"
#include "session/CurrentUser.h"

#include <QFile>
#include <QSet>

#include <json/json.h>

#include <cmath>

#include <algorithm>

namespace account {

namespace {

// A member read as text; anything but a string (or absent) reads as empty.
QString textMember(const Json::Value& object, const char* name)
{
    const Json::Value& v = object[name];
    return v.isString() ? QString::fromUtf8(v.asCString()) : QString();
}

double timeValue(const QString& loginTime)
{
    // Qt reads "nan" and "inf" as numbers: they would break the order of the sort.
    bool ok = false;
    const double value = loginTime.toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

Json::Value toJson(const SavedAccount& a)
{
    Json::Value o(Json::objectValue);
    o["account"] = a.account.toStdString();
    o["password"] = a.password.toStdString();
    o["isKeepPwd"] = a.isKeepPwd.toStdString();
    o["isAutoLogin"] = a.isAutoLogin.toStdString();
    o["LoginTime"] = a.loginTime.toStdString();
    o["UserImgUrl"] = a.userImgUrl.toStdString();
    return o;
}

bool kept(const SavedAccount& a)
{
    return a.isKeepPwd == QLatin1String("1");
}

} // namespace

SavedAccountStore::SavedAccountStore(QString path, std::shared_ptr<platform::PasswordVault> passwords)
    : m_path(std::move(path))
    , m_passwords(std::move(passwords))
{
}

bool SavedAccountStore::hasKeyring() const
{
    return m_passwords && m_passwords->available();
}

void SavedAccountStore::forget(const QString& account) const
{
    const auto known = m_inKeyring.constFind(account);
    if (known != m_inKeyring.constEnd() && !known->has_value())
        return;
    if (m_passwords->remove(account))
        m_inKeyring.insert(account, std::nullopt);
    else
        m_inKeyring.remove(account);
}

QList<SavedAccount> SavedAccountStore::parse(const QByteArray& fileContent)
{
    QList<SavedAccount> accounts;
    Json::Value root;
    if (!platform::MemberReader::parse(fileContent, &root))
        return accounts;
    const Json::Value& list = root["userinfolist"];
    if (!list.isArray())
        return accounts;
    for (const Json::Value& entry : list) {
        if (!entry.isObject())
            continue;
        accounts.append(SavedAccount { textMember(entry, "account"), textMember(entry, "password"),
                                       textMember(entry, "isAutoLogin"), textMember(entry, "isKeepPwd"),
                                       textMember(entry, "LoginTime"), textMember(entry, "UserImgUrl") });
    }
    std::stable_sort(accounts.begin(), accounts.end(), [](const SavedAccount& a, const SavedAccount& b) {
        return timeValue(a.loginTime) > timeValue(b.loginTime);
    });
    return accounts;
}

bool SavedAccountStore::isReadable(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return true;
    Json::Value root;
    return file.open(QIODevice::ReadOnly) && file.size() <= kMaxFileSize
        && platform::MemberReader::parse(file.readAll(), &root) && root.isObject();
}

void SavedAccountStore::load()
{
    m_inKeyring.clear();
    QFile file(m_path);
    // A file beyond the bound is not one we wrote: it reads as malformed, without reading it.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileSize) {
        m_accounts.clear();
        return;
    }
    m_accounts = parse(file.read(kMaxFileSize));
    if (!hasKeyring())
        return;
    // A password in the file is the newer one (it was written where there was no keyring); the
    // others are looked up, once per account.
    QSet<QString> asked;
    for (SavedAccount& a : m_accounts) {
        if (!kept(a) || !a.password.isEmpty())
            continue;
        if (!asked.contains(a.account)) {
            asked.insert(a.account);
            if (const std::optional<QString> password = m_passwords->lookup(a.account))
                m_inKeyring.insert(a.account, *password);
        }
        a.password = m_inKeyring.value(a.account).value_or(QString());
    }
}

QString SavedAccountStore::loginTimeText(const QDateTime& time)
{
    const QDate d = time.date();
    const QTime t = time.time();
    return QString::asprintf("%4d%02d%02d%02d%02d%02d", d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
}

bool SavedAccountStore::save(const session::CurrentUser& user, const QString& keepPassword, const QString& autoLogin,
                             const QDateTime& now) const
{
    QList<SavedAccount> out;
    out.append(SavedAccount { user.phone, keepPassword == QLatin1String("1") ? user.password : QString(), autoLogin,
                              keepPassword, loginTimeText(now), user.headImageUrl });
    for (const SavedAccount& a : m_accounts) {
        if (a.account != user.phone)
            out.append(a);
    }
    // A password no longer kept (or none to keep) leaves the keyring too.
    if (hasKeyring() && out.first().password.isEmpty())
        forget(user.phone);
    return write(out);
}

bool SavedAccountStore::remove(const QString& account)
{
    const auto it = std::find_if(m_accounts.begin(), m_accounts.end(),
                                 [&](const SavedAccount& a) { return a.account == account; });
    if (it != m_accounts.end())
        m_accounts.erase(it);
    QList<SavedAccount> out;
    for (const SavedAccount& a : m_accounts) {
        if (a.account != account)
            out.append(a);
    }
    if (hasKeyring())
        forget(account);
    return write(out);
}

QList<SavedAccount> SavedAccountStore::withSettings(const QList<SavedAccount>& loaded, const QString& phone,
                                                    const QString& password, const QString& autoLogin,
                                                    const QString& keepPassword)
{
    QList<SavedAccount> out;
    qsizetype current = -1;
    for (qsizetype i = 0; i < loaded.size(); ++i) {
        if (loaded.at(i).account == phone) {
            current = i;
            break;
        }
    }
    if (current >= 0) {
        SavedAccount a = loaded.at(current);
        a.isAutoLogin = autoLogin;
        if (keepPassword == QLatin1String("1")) {
            a.password = password;
            a.isKeepPwd = QStringLiteral("1");
        }
        out.append(a);
    }
    for (qsizetype i = 0; i < loaded.size(); ++i) {
        if (i != current)
            out.append(loaded.at(i));
    }
    return out;
}

bool SavedAccountStore::write(const QList<SavedAccount>& accounts) const
{
    QList<SavedAccount> toFile = accounts;
    if (hasKeyring()) {
        // The first record of an account is its newest and decides about its entry; an older one
        // with another password keeps it in the file.
        QSet<QString> seen;
        for (SavedAccount& a : toFile) {
            const bool newest = !seen.contains(a.account);
            seen.insert(a.account);
            if (!kept(a)) {
                const auto known = m_inKeyring.constFind(a.account);
                if (newest && known != m_inKeyring.constEnd() && known->has_value())
                    forget(a.account);
                continue;
            }
            // Empty: the keyring's copy (if any) is the password, left as it is.
            if (a.password.isEmpty())
                continue;
            if (m_inKeyring.value(a.account) == a.password) {
                a.password.clear();
                continue;
            }
            if (newest && m_passwords->store(a.account, a.password)) {
                m_inKeyring.insert(a.account, a.password);
                a.password.clear();
            }
        }
    }

    // No accounts: the list is null, as the readers expect of an empty file.
    Json::Value list(Json::nullValue);
    for (const SavedAccount& a : toFile)
        list.append(toJson(a));
    Json::Value root(Json::objectValue);
    root["userinfolist"] = list;

    // A file we could not read (too large, not our JSON) is not replaced unseen.
    if (!isReadable(m_path))
        platform::AtomicFile::keepAside(m_path);
    // Passwords may be in it: only the user may read it.
    return platform::AtomicFile::write(m_path, platform::CompactJson::write(root),
                                       platform::AtomicFile::kPrivatePermissions);
}

QByteArray SavedAccountStore::bindJson(const QList<SavedAccount>& accounts, const QString& loggedOut)
{
    Json::Value inner(Json::objectValue);
    inner["IsCancle"] = loggedOut.toStdString();
    if (accounts.isEmpty()) {
        inner["recentUser"] = Json::Value(Json::nullValue);
    } else {
        Json::Value recent(Json::arrayValue);
        for (const SavedAccount& a : accounts) {
            Json::Value o(Json::objectValue);
            o["account"] = a.account.toStdString();
            o["headImageUrl"] = a.userImgUrl.toStdString();
            o["isAutoLogin"] = a.isAutoLogin.toStdString();
            o["isKeepPwd"] = a.isKeepPwd.toStdString();
            o["password"] = a.password.toStdString();
            recent.append(o);
        }
        inner["recentUser"] = recent;
    }
    Json::Value root(Json::objectValue);
    root["UserInfoList"] = inner;
    return platform::CompactJson::write(root);
}

} // namespace account

/*
 * Reads and writes named switches and values in one ini file in the data folder through
 * ProfileFile, with one file call per get or set and nothing cached. The switches go through isOn
 * and setOn, which turn the text "1" into on and any other text into off. Push ids and the mip
 * value are written as the text given.
 */
#include "account/UserSettings.h"

#include "platform/ProfileFile.h"

namespace account {

using platform::ProfileFile;

// The path is fixed here: the data folder and kFileName joined by '/'.
UserSettings::UserSettings(const QString& dataDir)
    : m_path(dataDir + QLatin1Char('/') + QLatin1String(kFileName))
{
}

bool UserSettings::isOn(const QString& section, const QString& key) const
{
    // Only the exact text "1" is on, so "true" or " 1" reads as off.
    return ProfileFile::read(m_path, section, key) == QLatin1String("1");
}

bool UserSettings::setOn(const QString& section, const QString& key, bool on)
{
    return ProfileFile::write(m_path, section, key, on ? QStringLiteral("1") : QStringLiteral("0"));
}

bool UserSettings::logOut() const
{
    return isOn(QStringLiteral("LogOut"), QStringLiteral("LogOut"));
}

bool UserSettings::setLogOut(bool on)
{
    return setOn(QStringLiteral("LogOut"), QStringLiteral("LogOut"), on);
}

bool UserSettings::tipCheck() const
{
    return isOn(QStringLiteral("SystemSet"), QStringLiteral("TipCheck"));
}

bool UserSettings::setTipCheck(bool on)
{
    return setOn(QStringLiteral("SystemSet"), QStringLiteral("TipCheck"), on);
}

bool UserSettings::cancelRemind() const
{
    return isOn(QStringLiteral("SystemSet"), QStringLiteral("CancelRemind"));
}

bool UserSettings::setCancelRemind(bool on)
{
    return setOn(QStringLiteral("SystemSet"), QStringLiteral("CancelRemind"), on);
}

QString UserSettings::pushId(const QString& phone) const
{
    // Each phone has its own section: phone "123" reads section "123PushID", key "PushID".
    return ProfileFile::read(m_path, phone + QStringLiteral("PushID"), QStringLiteral("PushID"));
}

bool UserSettings::setPushId(const QString& phone, const QString& id)
{
    return ProfileFile::write(m_path, phone + QStringLiteral("PushID"), QStringLiteral("PushID"), id);
}

bool UserSettings::setMip(const QString& value)
{
    return ProfileFile::write(m_path, QStringLiteral("MIP"), QStringLiteral("mip"), value);
}

} // namespace account

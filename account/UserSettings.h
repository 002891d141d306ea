#pragma once

#include <QString>

namespace account {

// "UserInfo.ini" in the data folder. A switch is on when its value is "1"; "0", a missing file
// or key, and anything else read as off. Switches are written as "1" or "0". Each setter
// answers whether the file was written (it is replaced whole, so a failed write leaves the old).
class UserSettings
{
public:
    static constexpr const char* kFileName = "UserInfo.ini";

    explicit UserSettings(const QString& dataDir);

    // On: the user logged out or was displaced; the next start must not log in automatically.
    bool logOut() const;
    bool setLogOut(bool on);
    // The timed reminders in the tray.
    bool tipCheck() const;
    bool setTipCheck(bool on);
    // On: the autostart invitation is not asked.
    bool cancelRemind() const;
    bool setCancelRemind(bool on);
    // Id of the last pushed message shown to this user (section "<phone>PushID"), "0" without one.
    QString pushId(const QString& phone) const;
    bool setPushId(const QString& phone, const QString& id);
    // Written on every login attempt; nothing reads it.
    bool setMip(const QString& value);

    const QString& path() const { return m_path; }

private:
    bool isOn(const QString& section, const QString& key) const;
    bool setOn(const QString& section, const QString& key, bool on);

    QString m_path;
};

} // namespace account

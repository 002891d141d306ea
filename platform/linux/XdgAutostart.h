#pragma once

#include "platform/Autostart.h"

namespace platform {

// The freedesktop autostart entry: a desktop file in $XDG_CONFIG_HOME/autostart (by default
// ~/.config/autostart) whose Exec line is the command. Desktop-file escapes are applied when
// writing and undone when reading, so command() gives back exactly what setCommand() stored.
class XdgAutostart : public Autostart
{
public:
    // fileName: e.g. "kavrenbox.desktop"; name: the entry's display name.
    XdgAutostart(QString fileName, QString name, QString configHome = QString());

    QString path() const;
    bool isWritable() const override;
    QString command() const override;
    bool setCommand(const QString& command) override;
    bool remove() override;

    // The value of an Exec line as stored in the file, and back.
    static QString escapeValue(const QString& value);
    static QString unescapeValue(const QString& stored);

private:
    QString folder() const;

    QString m_fileName;
    QString m_name;
    QString m_configHome;
};

} // namespace platform

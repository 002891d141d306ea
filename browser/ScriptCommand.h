#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace browser {

// One thing page script asked the shell to do, decoded from a bridge call by the command
// table: the command's name ("changePage", "requestApp" …) and its values (texts, integers and
// flags), each under the name its table row gives it. Handlers read values by those names.
struct ScriptCommand
{
    QString name;
    QStringList valueNames;
    QVariantList values;

    // The value of that name; a name the command does not carry reads as empty, 0 or false
    // and is traced ("script-command-missing-value"): the handler and its row disagree.
    QString text(const char* key) const;
    int number(const char* key) const;
    bool flag(const char* key) const;

    // "name(v1,v2,…)", flags as 1 or 0: for traces and tests.
    QString toString() const;

private:
    QVariant value(const char* key) const;
};

} // namespace browser

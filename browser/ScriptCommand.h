#pragma once

#include <QString>
#include <QVariantList>

namespace browser {

// One thing page script asked the shell to do, decoded from a bridge call by the command
// table: the command's name ("changePage", "requestApp" …) and its values in the order the
// table reads them (texts, integers and flags).
struct ScriptCommand
{
    QString name;
    QVariantList values;

    QString text(int index) const;
    int number(int index) const;
    bool flag(int index) const;

    // "name(v1,v2,…)", flags as 1 or 0: for traces and tests.
    QString toString() const;
};

} // namespace browser

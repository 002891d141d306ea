#include "browser/ScriptCommand.h"

#include <QStringList>

namespace browser {

QString ScriptCommand::text(int index) const
{
    return index >= 0 && index < values.size() ? values.at(index).toString() : QString();
}

int ScriptCommand::number(int index) const
{
    return index >= 0 && index < values.size() ? values.at(index).toInt() : 0;
}

bool ScriptCommand::flag(int index) const
{
    return index >= 0 && index < values.size() && values.at(index).toBool();
}

QString ScriptCommand::toString() const
{
    QStringList parts;
    for (const QVariant& v : values)
        parts.append(v.typeId() == QMetaType::Bool ? QString::number(v.toBool() ? 1 : 0) : v.toString());
    return name + QLatin1Char('(') + parts.join(QLatin1Char(',')) + QLatin1Char(')');
}

} // namespace browser

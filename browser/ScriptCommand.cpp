/*
 * Reads a command's values by name, and formats the command for traces.
 */
#include "browser/ScriptCommand.h"

#include "platform/Trace.h"

namespace browser {

QVariant ScriptCommand::value(const char* key) const
{
    // valueNames and values are parallel lists. A duplicated name finds its first position, and a
    // name past the end of values counts as missing.
    const qsizetype at = valueNames.indexOf(QLatin1String(key));
    if (at < 0 || at >= values.size()) {
        platform::Trace::event(QStringLiteral("script-command-missing-value"),
                               name + QLatin1Char('.') + QLatin1String(key));
        return {};
    }
    return values.at(at);
}

QString ScriptCommand::text(const char* key) const
{
    return value(key).toString();
}

int ScriptCommand::number(const char* key) const
{
    return value(key).toInt();
}

bool ScriptCommand::flag(const char* key) const
{
    return value(key).toBool();
}

QString ScriptCommand::toString() const
{
    QStringList parts;
    // Example: changePage with values 3 and true prints changePage(3,1).
    for (const QVariant& v : values)
        parts.append(v.typeId() == QMetaType::Bool ? QString::number(v.toBool() ? 1 : 0) : v.toString());
    return name + QLatin1Char('(') + parts.join(QLatin1Char(',')) + QLatin1Char(')');
}

} // namespace browser

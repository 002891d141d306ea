/*
 * Keeps one handler and one list of value names per command name, and runs the handler that
 * matches a command's name.
 */
#include "browser/ScriptCommandHandlers.h"

#include "platform/Trace.h"

namespace browser {

void ScriptCommandHandlers::answer(const QString& name, ValueNames valueNames, Answer handler)
{
    QStringList names;
    for (const char* value : valueNames)
        names.append(QLatin1String(value));
    // QHash::insert replaces, so registering a name again swaps both its handler and its names.
    m_handlers.insert(name, std::move(handler));
    m_valueNames.insert(name, names);
}

void ScriptCommandHandlers::on(const QString& name, ValueNames valueNames, Effect handler)
{
    // The effect is wrapped as an answer that returns an invalid QVariant.
    answer(name, valueNames, [handler = std::move(handler)](const ScriptCommand& command) {
        handler(command);
        return QVariant();
    });
}

QVariant ScriptCommandHandlers::run(const ScriptCommand& command) const
{
    const auto it = m_handlers.constFind(command.name);
    if (it == m_handlers.constEnd()) {
        platform::Trace::event(QStringLiteral("script-command-unserved"), command.name);
        return {};
    }
    return it.value()(command);
}

} // namespace browser

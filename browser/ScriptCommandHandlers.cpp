#include "browser/ScriptCommandHandlers.h"

#include "platform/Trace.h"

namespace browser {

void ScriptCommandHandlers::answer(const QString& name, Answer handler)
{
    m_handlers.insert(name, std::move(handler));
}

void ScriptCommandHandlers::on(const QString& name, Effect handler)
{
    m_handlers.insert(name, [handler = std::move(handler)](const ScriptCommand& command) {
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

/*
 * Passes dispatcher commands to the shell's handlers, directly in runNow and through a PostedQueue
 * in post.
 */
#include "browser/CommandPoster.h"

#include "browser/ScriptCommandHandlers.h"

namespace browser {

CommandPoster::CommandPoster(const ScriptCommandHandlers& handlers, QObject* parent)
    : QObject(parent)
    , m_handlers(handlers)
{
}

QVariant CommandPoster::runNow(const ScriptCommand& command)
{
    return m_handlers.run(command);
}

void CommandPoster::post(const ScriptCommand& command)
{
    // The lambda keeps its own copy of the command.
    m_posted.post([this, command] { m_handlers.run(command); });
}

} // namespace browser

#include "browser/CommandPoster.h"

#include "browser/ScriptCommandHandlers.h"

namespace browser {

CommandPoster::CommandPoster(const ScriptCommandHandlers& handlers, QObject* parent)
    : QObject(parent)
    , m_handlers(handlers)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &CommandPoster::drain);
}

QVariant CommandPoster::runNow(const ScriptCommand& command)
{
    return m_handlers.run(command);
}

void CommandPoster::post(const ScriptCommand& command)
{
    m_queue.append(command);
    if (!m_timer.isActive())
        m_timer.start();
}

void CommandPoster::drain()
{
    while (!m_queue.isEmpty()) {
        const ScriptCommand command = m_queue.takeFirst();
        // A command that waits in a modal loop lets the next ones start there.
        if (!m_queue.isEmpty())
            m_timer.start();
        m_handlers.run(command);
    }
}

} // namespace browser

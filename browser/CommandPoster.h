#pragma once

#include "browser/ScriptCommand.h"
#include "browser/ScriptCommandSink.h"

#include "platform/PostedQueue.h"

#include <QObject>

namespace browser {

class ScriptCommandHandlers;

// Runs the dispatcher's commands on the GUI thread. Commands the page waits for run at once;
// every other command is queued and run after the page's call has returned, in call order,
// from a zero-time timer. A handler may run a modal loop (a dialog, a question to a page);
// commands queued meanwhile start inside it, still in order. A question to a page asked from
// such a command gets its answer at once: a timer event is an ordinary Qt event, where the
// engine keeps working while we wait.
class CommandPoster : public QObject, public ScriptCommandSink
{
    Q_OBJECT
public:
    explicit CommandPoster(const ScriptCommandHandlers& handlers, QObject* parent = nullptr);

    QVariant runNow(const ScriptCommand& command) override;
    void post(const ScriptCommand& command) override;

private:
    const ScriptCommandHandlers& m_handlers;
    platform::PostedQueue m_posted;
};

} // namespace browser

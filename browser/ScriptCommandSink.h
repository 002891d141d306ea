#pragma once

#include <QVariant>

namespace browser {

struct ScriptCommand;

// Where the dispatcher sends the commands it decodes.
class ScriptCommandSink
{
public:
    virtual ~ScriptCommandSink() = default;
    // Runs the command at once, inside the page's call, and returns its answer (an invalid
    // value when it has none or nobody serves it).
    virtual QVariant runNow(const ScriptCommand& command) = 0;
    // Queues the command to run after the page's call has returned, in the order of the calls.
    virtual void post(const ScriptCommand& command) = 0;
};

} // namespace browser

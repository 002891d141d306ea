#pragma once

#include "browser/BridgeAnswer.h"
#include "browser/ScriptValue.h"

namespace browser {

class ScriptCommandSink;

// The script command dispatcher: every native function page script can call ends here. It
// finds the call's row in the command table (browser/ScriptCommandTable), reads the command's
// values from the arguments, and hands the command to the sink: at once when the page needs
// its answer or its effect before the call returns, queued otherwise. It never throws and
// ignores calls whose name, argument count or codes the table does not know.
class ClientV8ExtensionHandler
{
public:
    explicit ClientV8ExtensionHandler(ScriptCommandSink& sink);

    BridgeAnswer execute(const QString& name, const ScriptArgs& args);

private:
    ScriptCommandSink& m_sink;
};

} // namespace browser

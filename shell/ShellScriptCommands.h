#pragma once

namespace browser {
class ScriptCommandHandlers;
}

namespace shell {

class CPelmoraDlg;

// The shell's handlers of the script commands: what page script makes the shell do. Each
// command of the command table (browser/ScriptCommandTable) has its handler here, next to the
// window it reaches.
class ShellScriptCommands
{
public:
    static void install(browser::ScriptCommandHandlers& handlers, CPelmoraDlg& main);
};

} // namespace shell

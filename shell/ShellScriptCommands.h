#pragma once

namespace browser {
class ScriptCommandHandlers;
}

namespace shell {

struct ShellParts;

// The shell's handlers of the script commands: what page script makes the shell do. Each
// command of the command table (browser/ScriptCommandTable) has its handler here, reaching the
// part of the shell it acts on.
class ShellScriptCommands
{
public:
    static void install(browser::ScriptCommandHandlers& handlers, const ShellParts& parts);
};

} // namespace shell

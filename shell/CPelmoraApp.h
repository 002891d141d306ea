#pragma once

#include <functional>

namespace shell {

// The shell's application object: installs the last-chance handler, then runs the main
// dialog for the life of the process.
class CPelmoraApp
{
public:
    // What `main` of the shell does: the application object with the display scale, the
    // sandbox and the icon set up, then initInstance(). `started` runs once the application
    // object exists, before the main dialog (a test's own program injects a fault there).
    static int run(int argc, char** argv, const std::function<void()>& started = {});

    // Returns the process exit code.
    int initInstance();
};

} // namespace shell

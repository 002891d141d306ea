#pragma once

#include "tests/support/ShellSession.h"

#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <string>

namespace bench {

// What every robustness run begins with: its numeric options and a shell logged in
// automatically against the dev service on a private display.
struct RobustnessRun
{
    // The value after `name` in the arguments, at least `least`; `fallback` without one.
    static int option(const QStringList& args, const char* name, int fallback, int least)
    {
        for (int i = 1; i + 1 < args.size(); ++i) {
            if (args.at(i) == QLatin1String(name))
                return std::max(least, args.at(i + 1).toInt());
        }
        return fallback;
    }

    // Starts the session's shell logged in; false (said on stderr) when it cannot.
    static bool startLoggedIn(testsupport::ShellSession& session)
    {
        if (!session.ok()) {
            std::fprintf(stderr, "no stage, display or dev service (run ctest -R stage_install first)\n");
            return false;
        }
        std::string why;
        if (!session.startLoggedIn(1, true, &why)) {
            std::fprintf(stderr, "the shell did not log in: %s\n", why.c_str());
            return false;
        }
        return true;
    }
};

} // namespace bench

// Process liveness where the system offers no way to ask: nothing is known to run.
#include "platform/Process.h"

namespace platform {

bool Process::isRunning(qint64)
{
    return false;
}

void Process::waitForExit(qint64)
{
}

} // namespace platform

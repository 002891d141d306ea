#pragma once

#include "platform/ProcessTable.h"

namespace platform {

// The processes of /proc: a process's program file is the target of /proc/<pid>/exe (readable
// for the user's own processes). Ending is SIGTERM, forced SIGKILL.
class ProcProcessTable : public ProcessTable
{
public:
    QList<ProcessEntry> processes() const override;
    bool terminate(qint64 pid, bool force) override;
    bool isRunning(qint64 pid) const override;
};

} // namespace platform

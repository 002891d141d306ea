#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

namespace testsupport {

// Starts args[0] (looked up in PATH when it holds no '/') with the other arguments and this
// process's environment, its standard output on `stdoutFd` when one is given. The process
// number, or -1 when it could not start.
pid_t spawnProgram(const std::vector<std::string>& args, int stdoutFd = -1);

// Waits for a started process: its exit code, or 128 + the signal that ended it; -1 when it
// cannot be waited for.
int waitForExit(pid_t pid);

} // namespace testsupport

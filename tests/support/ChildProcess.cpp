/*
 * Starts test programs with posix_spawnp and collects them with waitpid. spawnProgram gives the
 * process number that waitForExit needs, and each started child has to be waited for once so that
 * it does not stay a zombie.
 */
#include "tests/support/ChildProcess.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {

pid_t spawnProgram(const std::vector<std::string>& args, int stdoutFd)
{
    if (args.empty())
        return -1;
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdoutFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

int waitForExit(pid_t pid)
{
    int status = 0;
    if (pid <= 0 || ::waitpid(pid, &status, 0) != pid)
        return -1;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // A child ended by signal 9 thus reports 137, as a shell does.
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

} // namespace testsupport

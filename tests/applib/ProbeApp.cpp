// A catalogue app stand-in for the tests: writes its process number, working folder and
// arguments to "launched.txt" in its working folder (whole or not at all: written aside, then
// renamed), then waits until it is ended (at most a
// minute, so a test that fails cannot leave it behind for long).
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <thread>

#include <unistd.h>

int main(int argc, char** argv)
{
    char folder[4096] = {};
    if (!::getcwd(folder, sizeof folder))
        return 1;
    {
        std::ofstream out("launched.txt.part", std::ios::trunc);
        out << ::getpid() << "\n" << folder << "\n";
        for (int i = 1; i < argc; ++i)
            out << argv[i] << "\n";
    }
    if (std::rename("launched.txt.part", "launched.txt") != 0)
        return 1;
    std::this_thread::sleep_for(std::chrono::seconds(60));
    return 0;
}

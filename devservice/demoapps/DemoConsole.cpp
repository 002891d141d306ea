// A demo catalogue app without a window: prints a line every two seconds until it is ended.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include <unistd.h>

namespace {
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int)
{
    g_stop = 1;
}
} // namespace

int main(int argc, char** argv)
{
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    std::printf("Kavren 演示控制台工具 pid=%d", static_cast<int>(::getpid()));
    for (int i = 1; i < argc; ++i)
        std::printf(" %s", argv[i]);
    std::printf("\n");
    for (unsigned tick = 1; !g_stop; ++tick) {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        std::printf("运行中 %u\n", tick);
        std::fflush(stdout);
    }
    std::printf("已结束\n");
    return 0;
}

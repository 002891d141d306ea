// The local dev service: the service's pages, its session port, files and a control API on
// loopback, for the demo and the end-to-end tests.

#include "devservice/DevService.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <unistd.h>

namespace {

devservice::DevService* g_service = nullptr;

void onSignal(int)
{
    if (g_service)
        g_service->stop();
}

// A file or folder of the dev service's own data: beside the program when installed, else
// under `elsewhere` (the source tree, or the build tree for what the build makes); empty when
// neither holds it.
std::string dataPath(const char* name, const std::filesystem::path& elsewhere = KAVREN_DEVSERVICE_SOURCE_DIR)
{
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    const auto beside = exe.parent_path() / "devservice" / name;
    if (!ec && std::filesystem::exists(beside))
        return beside.string();
    const auto there = elsewhere / name;
    return std::filesystem::exists(there) ? there.string() : std::string();
}

} // namespace

int main(int argc, char** argv)
{
    devservice::DevServiceOptions options;
    std::string error;
    if (!options.parse(argc, argv, &error)) {
        std::cerr << error;
        return 2;
    }
    if (options.pagesDir.empty())
        options.pagesDir = dataPath("pages");
    if (options.usersPath.empty())
        options.usersPath = dataPath("demo/users.json");
    // The demo apps' archives: installed beside the program, or where the build made them.
    if (options.filesDir.empty())
        options.filesDir = dataPath("files", KAVREN_DEVSERVICE_BUILD_DIR);
    // Update checks must come from the shell installed beside us, when there is one.
    if (options.shellProgram.empty()) {
        std::error_code ec;
        const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        const auto shell = exe.parent_path() / "kavrenbox";
        if (!ec && std::filesystem::exists(shell))
            options.shellProgram = shell.string();
    }

    devservice::DevService service(options);
    if (!service.start(&error)) {
        std::cerr << "kavren-devservice: " << error << "\n";
        return 1;
    }
    g_service = &service;
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::string ready = "kavren-devservice ready http=" + std::to_string(service.httpPort())
        + " session=" + std::to_string(service.sessionPort());
    if (!service.secondOrigin().empty())
        ready += " second-origin=" + service.secondOrigin();
    service.log().line(ready);
    service.run();
    return 0;
}

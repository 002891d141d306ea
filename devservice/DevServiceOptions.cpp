/*
 * Turns the program's arguments into the option fields, one flag at a time, and supplies the usage
 * text that help and most errors return. A flag that takes a value consumes the argument after it;
 * the two ports go through a strict number check, and every other value is stored as given.
 */
#include "devservice/DevServiceOptions.h"

#include <cstdlib>
#include <cstring>

namespace devservice {

namespace {
// Writes the port only on success, so a rejected value leaves the default in place; "8080" gives
// 8080, while "80x", "-1" and "70000" fail.
bool toPort(const char* text, int* port)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // end points just past the last digit strtol used, so anything left after the number, as in
    // "80x", fails the check.
    if (!end || *end != '\0' || value < 0 || value > 65535)
        return false;
    *port = static_cast<int>(value);
    return true;
}
} // namespace

bool DevServiceOptions::parse(int argc, char** argv, std::string* error)
{
    // Index 0 is the program name, so the scan starts at 1.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Known before the flag is matched, so an unknown flag in last place reports "needs a
        // value" rather than "unknown option".
        const bool hasValue = i + 1 < argc;
        // Help is returned as a failed parse, with the usage text in error for the caller to
        // print.
        if (arg == "--help" || arg == "-h") {
            *error = usage();
            return false;
        }
        // The only flag without a value, so it has to be matched before the value check.
        if (arg == "--offer-update-once") {
            offerUpdateOnce = true;
            continue;
        }
        if (!hasValue) {
            *error = "option " + arg + " needs a value\n" + usage();
            return false;
        }
        // Moves i onto the value, so the loop's ++i lands on the next flag.
        const char* value = argv[++i];
        if (arg == "--bind") {
            bindAddress = value;
        } else if (arg == "--http-port") {
            if (!toPort(value, &httpPort)) {
                *error = "bad port: " + std::string(value);
                return false;
            }
        } else if (arg == "--session-port") {
            if (!toPort(value, &sessionPort)) {
                *error = "bad port: " + std::string(value);
                return false;
            }
        } else if (arg == "--pages") {
            pagesDir = value;
        } else if (arg == "--log") {
            logPath = value;
        } else if (arg == "--second-origin") {
            secondOriginAddress = value;
        } else if (arg == "--users") {
            usersPath = value;
        } else if (arg == "--catalogue") {
            cataloguePath = value;
        } else if (arg == "--files") {
            filesDir = value;
        } else if (arg == "--shell") {
            shellProgram = value;
        } else if (arg == "--demo-news") {
            // atoi yields 0 for a non-number, which means never, and raises no error.
            demoNewsSeconds = std::atoi(value);
        } else {
            *error = "unknown option " + arg + "\n" + usage();
            return false;
        }
    }
    return true;
}

std::string DevServiceOptions::usage()
{
    return "usage: kavren-devservice [--bind ADDR] [--http-port N] [--session-port N] [--pages DIR] [--log FILE]\n"
           "  port 0 picks a free port; the ready line names the ports in use\n"
           "  --files DIR serves the files of DIR under /files/ with byte ranges\n"
           "  --second-origin ADDR serves the pages once more on ADDR (a free port), another origin\n"
           "  --users FILE the login page's demo users (default: devservice/demo/users.json beside the program)\n"
           "  --catalogue FILE the catalogue page's apps (default: demo/catalogue.json beside the pages folder)\n"
           "  --shell FILE update checks must carry this program's MD5 (default: kavrenbox beside the program)\n"
           "  --offer-update-once the first update check is offered an optional update (the demo's)\n"
           "  --demo-news SECONDS push the demo's news this long after each login\n";
}

} // namespace devservice

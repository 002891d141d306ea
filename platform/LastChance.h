#pragma once

#include <QString>

#include <exception>
#include <functional>

namespace platform {

// The last-chance handler: an exception that escapes an event handler, a worker thread's entry
// function or ends in std::terminate shows the program's one message (from the GUI thread)
// and then ends the process.
class LastChance
{
public:
    // show: puts the text in front of the user and returns when it was read; it runs on the
    // application's main thread. Without it (or without an application object) the text goes
    // to the standard error stream.
    static void install(const QString& text, std::function<void(const QString&)> show);
    [[noreturn]] static void fail();

    // Runs a thread's entry function; anything it throws ends in fail().
    template <typename F> static void guard(F&& entry) noexcept
    {
        try {
            entry();
        } catch (...) {
            fail();
        }
    }
};

} // namespace platform

#pragma once

#include <functional>

class QWidget;

namespace applib {
class AppLibrary;
}
namespace platform {
class MessageMap;
}

namespace shell {

class ChildWindows;
class MainSessionEvents;
class NewsPopups;
class NoticeQueue;
class ShellExit;

// The main window's window messages and what each one does: the one place they are wired.
// Posted ones run in order after the event that posted them; the session's are sent (its
// thread waits until they ran).
class MainWindowMessages
{
public:
    struct Parts
    {
        QWidget* window; // the main window: owner of its questions
        NoticeQueue& notices;
        ChildWindows& windows;
        NewsPopups& news;
        ShellExit& exit;
        std::function<MainSessionEvents*()> session; // once the session runs
        std::function<applib::AppLibrary*()> apps; // once the pages exist
        std::function<void()> showRequest; // a second start asks the running shell to show itself
        std::function<void()> removeUserPanel; // before the displaced shell ends
    };

    static void wire(platform::MessageMap& map, const Parts& parts);

private:
    // The account logged in elsewhere: a new login (the login window at the next start) or
    // the end; either way this run is over.
    static void displaced(const Parts& parts);
};

} // namespace shell

#pragma once

#include <functional>

namespace applib {
class AppLibrary;
}
namespace login {
class CLogWnd;
}
namespace platform {
class DesktopOpener;
}

namespace shell {

class ChildWindows;
class CUserManagerMy;
class NewsPopups;
class PageBrowsers;
class ShellExit;

// What the main window does that page commands ask for, without the window itself.
class ShellControl
{
public:
    virtual ~ShellControl() = default;
    // The login window while it exists.
    virtual login::CLogWnd* loginWindow() const = 0;
    // Ends the main dialog as if cancelled; before its own loop runs (from the login page)
    // the login window closes and start-up ends there.
    virtual void endMainDialog() = 0;
    virtual ShellExit& shellExit() = 0;
};

// The parts of the shell that the script commands and the app library's host reach.
struct ShellParts
{
    ShellControl& control;
    PageBrowsers& pages;
    ChildWindows& windows;
    platform::DesktopOpener& desktop;
    NewsPopups& news;
    // The catalogue's apps and the user panel, once the pages exist (null before).
    std::function<applib::AppLibrary*()> apps;
    std::function<CUserManagerMy*()> panel;
};

} // namespace shell

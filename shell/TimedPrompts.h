#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace platform {
class Autostart;
class Clock;
} // namespace platform

namespace shell {

class AutostartSuggestion;
class Reminders;
class TrayIcon;

// What comes by itself while the shell runs: the autostart suggestion shortly after start-up
// (unless the user turned it off in the settings) and the reminders of the day, as balloons of
// the tray icon.
class TimedPrompts
{
public:
    // keepAndAutoLogin: what accepting the suggestion does to the saved account.
    TimedPrompts(platform::Clock& clock, platform::Autostart& autostart, QString dataDir, TrayIcon& tray,
                 std::function<void()> keepAndAutoLogin);
    ~TimedPrompts();

    void start();

private:
    std::unique_ptr<AutostartSuggestion> m_suggestion;
    std::unique_ptr<Reminders> m_reminders;
};

} // namespace shell

#pragma once

#include "platform/Clock.h"

#include <QString>

#include <functional>
#include <memory>

namespace platform {
class Autostart;
}

namespace shell {

// The one-time invitation, shortly after start-up, to start the toolbox with the desktop
// session: asked only when the entry can be written and does not already hold exactly our
// command. On "ok" the entry is written and the current account is set to keep its password
// and log in automatically (an unattended start needs both), whether or not the entry could
// be written.
class AutostartSuggestion
{
public:
    static constexpr int kDelayMs = 200;
    static const char* const kQuestion;

    // ask: shows the question, true for "ok"; keepAndAutoLogin: updates the saved account.
    AutostartSuggestion(platform::Clock& clock, platform::Autostart& autostart, QString command,
                        std::function<bool(const QString&)> ask, std::function<void()> keepAndAutoLogin);

    // Runs the suggestion once, kDelayMs from now.
    void start();
    void run();

    // The entry's command for the updater at `updaterPath`: the path in quotes, then " /start".
    // Characters the desktop's command syntax reserves inside quotes are escaped, '%' is
    // doubled, and a path holding '%' is started through "env".
    static QString commandFor(const QString& updaterPath);
    // The command for the updater beside the running programs.
    static QString updaterCommand();

private:
    platform::Clock& m_clock;
    platform::Autostart& m_autostart;
    QString m_command;
    std::function<bool(const QString&)> m_ask;
    std::function<void()> m_keepAndAutoLogin;
    std::unique_ptr<platform::ClockTimer> m_timer;
};

} // namespace shell

#pragma once

#include "platform/Clock.h"

#include <QString>

#include <functional>
#include <memory>

namespace shell {

// The friendly reminders of the day: every second the clock is read, and at 08:30:00,
// 11:45:00 and 18:00:00 (local time, second 0 exactly: a tick that misses it misses that
// reminder, there is no catch-up) a text is shown, but only while the TipCheck setting is "1".
// The setting is read on every tick, so a change in the settings window counts at once.
class Reminders
{
public:
    // tipCheck: reads the setting; show: puts the text in front of the user (a tray balloon).
    Reminders(platform::Clock& clock, std::function<bool()> tipCheck, std::function<void(const QString&)> show);

    // Starts the one-second timer; it runs until this object goes.
    void start();
    // One tick at the given time: what the timer does each second.
    void tick(const QDateTime& now);

    // The reminder for a time of day, or an empty text.
    static QString textFor(const QTime& time);

private:
    platform::Clock& m_clock;
    std::function<bool()> m_tipCheck;
    std::function<void(const QString&)> m_show;
    std::unique_ptr<platform::ClockTimer> m_timer;
};

} // namespace shell

/*
 * Each second the clock's current time is looked up in a fixed table of three reminder times. A
 * hit at second 0 is shown through the show callback, but only if the tip-check callback agrees at
 * that moment.
 */
#include "shell/Reminders.h"

namespace shell {

namespace {

struct Reminder
{
    const char* time;
    const char* text;
};

const Reminder kReminders[] = {
    { "08:30", "美好心情从微笑开始~亲，带着微笑开始工作吧！" },
    { "11:45", "亲~上午收获不少吧！看下时间，哈哈，是不是想到美味午餐流口水了~" },
    { "18:00", "亲 忙碌一整天了吧~ 家人喊你回家吃晚饭了哦~~" },
};

} // namespace

Reminders::Reminders(platform::Clock& clock, std::function<bool()> tipCheck, std::function<void(const QString&)> show)
    : m_clock(clock)
    , m_tipCheck(std::move(tipCheck))
    , m_show(std::move(show))
{
}

void Reminders::start()
{
    // The callback reads the clock anew on each firing instead of counting ticks, so a late tick
    // still tests the real time; the timer object is kept in m_timer.
    m_timer = m_clock.every(1000, [this] { tick(m_clock.now()); });
}

QString Reminders::textFor(const QTime& time)
{
    // Only second 0 can match: 08:30:00 yields "08:30" and a hit, while 08:30:01 returns empty at
    // once; an invalid time also gives an empty text.
    if (!time.isValid() || time.second() != 0)
        return {};
    // Zero padding turns 8:30 into "08:30", the form the table's times are written in.
    const QString hhmm = QString::asprintf("%02d:%02d", time.hour(), time.minute());
    for (const Reminder& r : kReminders) {
        if (hhmm == QLatin1String(r.time))
            return QString::fromUtf8(r.text);
    }
    return {};
}

void Reminders::tick(const QDateTime& now)
{
    // The setting is read only at a reminder's second, not on every tick.
    const QString text = textFor(now.time());
    if (!text.isEmpty() && m_tipCheck())
        m_show(text);
}

} // namespace shell

/*
 * A platform::Clock that moves only when the test moves it; setNow changes wall time without
 * moving steady time or firing timers. every and once register shared Entry records and hand back
 * Timer handles; destroying a handle marks its entry dead. advance repeatedly picks the earliest
 * live entry due inside the window, moves both clocks to that moment, reschedules or retires the
 * entry, then calls the callback. Entries stay in the list once added, and dead ones are skipped.
 */
#pragma once

#include "platform/Clock.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace testsupport {

// A clock the test moves: now() is what the test set, timers fire when advance() passes
// their time, in time order. No real time passes.
class FakeClock : public platform::Clock
{
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 12, 1), QTime(8, 0, 0)))
        : m_now(std::move(start))
    {
    }

    QDateTime now() const override { return m_now; }
    qint64 steadyMs() const override { return m_steady; }
    void setNow(const QDateTime& now) { m_now = now; }

    std::unique_ptr<platform::ClockTimer> every(int intervalMs, std::function<void()> tick) override
    {
        return add(intervalMs, true, std::move(tick));
    }
    std::unique_ptr<platform::ClockTimer> once(int delayMs, std::function<void()> fire) override
    {
        return add(delayMs, false, std::move(fire));
    }

    // Moves time on by ms, firing every timer that falls due on the way.
    void advance(qint64 ms)
    {
        // Example: with every(40) and once(100) added at steady 0, advance(100) fires at 40, 80
        // and 100. The repeating timer is left due at 120.
        const qint64 end = m_steady + ms;
        for (;;) {
            Entry* next = nullptr;
            for (const auto& e : m_entries) {
                // The scan runs again after each firing, so timers that a callback adds are seen
                // within the same advance. The strict < makes the earlier-added timer fire first
                // when two timers are due at once.
                if (e->alive && e->due <= end && (!next || e->due < next->due))
                    next = e.get();
            }
            if (!next)
                break;
            // Wall time moves by the same step as steady time, so the two stay in step.
            m_now = m_now.addMSecs(next->due - m_steady);
            m_steady = next->due;
            // The entry is rescheduled or retired before its callback runs, so a callback that
            // checks activeTimers() or the clock already sees the new state.
            if (next->repeat)
                next->due += next->interval;
            else
                next->alive = false;
            const auto fire = next->fire;
            fire();
        }
        // After the last due timer, both clocks move the rest of the way to end.
        m_now = m_now.addMSecs(end - m_steady);
        m_steady = end;
    }

    int activeTimers() const
    {
        return static_cast<int>(
            std::count_if(m_entries.begin(), m_entries.end(), [](const auto& e) { return e->alive; }));
    }

private:
    struct Entry
    {
        qint64 due;
        qint64 interval;
        bool repeat;
        bool alive = true;
        std::function<void()> fire;
    };
    class Timer : public platform::ClockTimer
    {
    public:
        explicit Timer(std::shared_ptr<Entry> e)
            : m_entry(std::move(e))
        {
        }
        // The Entry is shared with the clock's list, so a handle destroyed after firing, or a
        // handle outliving the clock, still writes to a valid entry.
        ~Timer() override { m_entry->alive = false; }

    private:
        std::shared_ptr<Entry> m_entry;
    };

    std::unique_ptr<platform::ClockTimer> add(int ms, bool repeat, std::function<void()> fire)
    {
        auto entry = std::make_shared<Entry>(
            Entry { m_steady + std::max(ms, 0), std::max(ms, 1), repeat, true, std::move(fire) });
        m_entries.push_back(entry);
        return std::make_unique<Timer>(entry);
    }

    QDateTime m_now;
    qint64 m_steady = 0;
    std::vector<std::shared_ptr<Entry>> m_entries;
};

} // namespace testsupport

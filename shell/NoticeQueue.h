#pragma once

#include <QStringList>

#include <functional>

namespace widgets {
class CNoticeDialogModel;
}

namespace shell {

// The main window's one-button notice, shown for one text at a time. A text that is on screen
// or already waiting is not queued again, so a burst of the same failure (a flood of bad
// commands, every page of an offline machine finishing its load) gives one notice.
class NoticeQueue
{
public:
    explicit NoticeQueue(widgets::CNoticeDialogModel& notice);

    // Shows the text modally, or queues it behind the notice on screen. `closed` runs once the
    // notice with this text has been closed (also when the text was already waiting).
    void show(const QString& text, std::function<void()> closed = {});

private:
    struct Pending
    {
        QString text;
        QList<std::function<void()>> closed;
    };

    widgets::CNoticeDialogModel& m_notice;
    QList<Pending> m_pending;
    QString m_current;
    QList<std::function<void()>> m_currentClosed;
    bool m_showing = false;
};

} // namespace shell

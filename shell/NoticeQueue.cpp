/*
 * Shows notices one at a time through a single modal CNoticeDialogModel, merging duplicate texts
 * and their close callbacks. The outermost show call runs the display loop; nested calls only
 * queue.
 */
#include "shell/NoticeQueue.h"

#include "widgets/CNoticeDialogModel.h"

namespace shell {

NoticeQueue::NoticeQueue(widgets::CNoticeDialogModel& notice)
    : m_notice(notice)
{
}

void NoticeQueue::show(const QString& text, std::function<void()> closed)
{
    if (m_showing && text == m_current) {
        if (closed)
            m_currentClosed.append(std::move(closed));
        return;
    }
    for (Pending& p : m_pending) {
        if (p.text == text) {
            if (closed)
                p.closed.append(std::move(closed));
            return;
        }
    }
    m_pending.append(Pending { text, {} });
    if (closed)
        m_pending.last().closed.append(std::move(closed));
    // The notice on screen (possibly further up this thread's stack) shows the rest in turn.
    if (m_showing)
        return;
    m_showing = true;
    while (!m_pending.isEmpty()) {
        Pending next = m_pending.takeFirst();
        m_current = next.text;
        m_currentClosed = next.closed;
        m_notice.setText(next.text);
        m_notice.DoModal();
        // Callbacks are copied and the current text is cleared before they run, so a callback that
        // shows the same text queues a new notice rather than joining the one just closed.
        const QList<std::function<void()>> done = m_currentClosed;
        m_current.clear();
        m_currentClosed.clear();
        for (const auto& f : done)
            f();
    }
    m_showing = false;
}

} // namespace shell

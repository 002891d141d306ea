#include "platform/PostedQueue.h"

namespace platform {

PostedQueue::PostedQueue()
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { drain(); });
}

void PostedQueue::post(std::function<void()> call)
{
    m_calls.append(std::move(call));
    if (!m_timer.isActive())
        m_timer.start();
}

void PostedQueue::drain()
{
    while (!m_calls.isEmpty()) {
        const std::function<void()> call = m_calls.takeFirst();
        // A call that runs a modal loop lets the next ones start there, in order.
        if (!m_calls.isEmpty())
            m_timer.start();
        call();
    }
}

} // namespace platform

#pragma once

#include <QList>
#include <QTimer>

#include <functional>

namespace platform {

// Calls that run later on this thread, in the order they were posted, from a zero-time timer:
// after the event that posted them (a page's call, a handler) has returned. A timer event is an
// ordinary event, during which the browser engine keeps working, so a call may wait for a
// page's answer. A call that runs a modal loop lets the next ones start inside it, still in
// order. Used from the thread that made it only.
class PostedQueue
{
public:
    PostedQueue();
    PostedQueue(const PostedQueue&) = delete;
    PostedQueue& operator=(const PostedQueue&) = delete;

    void post(std::function<void()> call);

private:
    void drain();

    QList<std::function<void()>> m_calls;
    QTimer m_timer;
};

} // namespace platform

/*
 * Keeps handlers by message id and runs them on the map's thread. post() hands the call to
 * PostedQueue, first hopping to the map's thread through QueuedCall when needed. send() runs
 * dispatch() through QueuedCall::runAndWait, and dispatch() itself runs on the calling thread.
 */
#include "platform/MessageMap.h"

#include "platform/QueuedCall.h"

#include <QThread>

namespace platform {

MessageMap::MessageMap(QObject* parent)
    : QObject(parent)
{
}

void MessageMap::on(int id, Handler handler)
{
    // Registering an id again replaces its earlier handler.
    m_handlers[id] = std::move(handler);
}

bool MessageMap::handles(int id) const
{
    return m_handlers.count(id) != 0;
}

void MessageMap::post(int id, quintptr wParam, const QVariant& lParam)
{
    const auto enqueue
        = [this, id, wParam, lParam] { m_posted.post([this, id, wParam, lParam] { dispatch(id, wParam, lParam); }); };
    // The enqueue step always runs on the map's thread, so m_posted is touched only from that
    // thread.
    if (QThread::currentThread() == thread())
        enqueue();
    else
        QueuedCall::post(this, enqueue);
}

qintptr MessageMap::send(int id, quintptr wParam, const QVariant& lParam)
{
    qintptr result = 0;
    // result is captured by reference, which stays valid because send() blocks until the handler
    // has returned.
    QueuedCall::runAndWait(this, [&] { result = dispatch(id, wParam, lParam); });
    return result;
}

qintptr MessageMap::dispatch(int id, quintptr wParam, const QVariant& lParam)
{
    const auto it = m_handlers.find(id);
    if (it == m_handlers.end())
        return 0;
    return it->second(wParam, lParam);
}

} // namespace platform

#include "platform/MessageMap.h"

#include "platform/QueuedCall.h"

#include <QThread>

namespace platform {

MessageMap::MessageMap(QObject* parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setInterval(0);
    connect(m_timer, &QTimer::timeout, this, &MessageMap::runPosted);
}

void MessageMap::on(int id, Handler handler)
{
    m_handlers[id] = std::move(handler);
}

bool MessageMap::handles(int id) const
{
    return m_handlers.count(id) != 0;
}

void MessageMap::post(int id, quintptr wParam, const QVariant& lParam)
{
    Posted message { id, wParam, lParam };
    if (QThread::currentThread() == thread())
        enqueue(std::move(message));
    else
        QueuedCall::post(this, [this, message] { enqueue(message); });
}

void MessageMap::enqueue(Posted message)
{
    m_posted.append(std::move(message));
    if (!m_timer->isActive())
        m_timer->start();
}

void MessageMap::runPosted()
{
    while (!m_posted.isEmpty()) {
        const Posted message = m_posted.takeFirst();
        // A handler that runs a modal loop lets the next messages run there, in order.
        if (!m_posted.isEmpty())
            m_timer->start();
        dispatch(message.id, message.wParam, message.lParam);
    }
}

qintptr MessageMap::send(int id, quintptr wParam, const QVariant& lParam)
{
    qintptr result = 0;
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

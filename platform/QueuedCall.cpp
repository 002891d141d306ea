#include "platform/QueuedCall.h"

#include <QThread>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace platform {

namespace {

void announceSent(void* token)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(token);
#else
    Q_UNUSED(token);
#endif
}

void announceReceived(void* token)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(token);
#else
    Q_UNUSED(token);
#endif
}

// The queued functor. Every thread's queue is one lock in Qt, so the handoff is announced on the
// receiving thread: what a poster wrote before posting is ordered before the call runs, or
// before Qt destroys it unrun.
class Delivery
{
public:
    Delivery(QThread* receiver, std::function<void()> call)
        : m_receiver(receiver)
        , m_call(std::move(call))
    {
        announceSent(m_receiver);
    }
    Delivery(Delivery&& other) noexcept
        : m_receiver(std::exchange(other.m_receiver, nullptr))
        , m_call(std::move(other.m_call))
    {
    }
    Delivery(const Delivery&) = delete;
    Delivery& operator=(const Delivery&) = delete;
    Delivery& operator=(Delivery&&) = delete;
    ~Delivery()
    {
        if (m_receiver)
            announceReceived(m_receiver);
    }

    void operator()()
    {
        announceReceived(m_receiver);
        m_call();
    }

private:
    QThread* m_receiver;
    std::function<void()> m_call;
};

// The waiter's side of runAndWait(). The queued call holds the one Signal; it is destroyed
// when the call is gone, after it ran or when Qt dropped it because its context was destroyed
// first, and that wakes the waiter.
struct WaitState
{
    std::mutex mutex;
    std::condition_variable gone;
    bool done = false;
};

class Signal
{
public:
    explicit Signal(std::shared_ptr<WaitState> state)
        : m_state(std::move(state))
    {
    }
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;
    ~Signal()
    {
        const std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->done = true;
        m_state->gone.notify_one();
    }

private:
    std::shared_ptr<WaitState> m_state;
};

} // namespace

void QueuedCall::post(QObject* context, std::function<void()> call)
{
    if (!context)
        return;
    QMetaObject::invokeMethod(context, Delivery(context->thread(), std::move(call)), Qt::QueuedConnection);
}

void QueuedCall::runAndWait(QObject* context, std::function<void()> call)
{
    if (!context)
        return;
    if (QThread::currentThread() == context->thread()) {
        call();
        return;
    }
    const auto state = std::make_shared<WaitState>();
    auto signal = std::make_shared<Signal>(state);
    post(context, [signal, call = std::move(call)] { call(); });
    signal.reset();
    std::unique_lock<std::mutex> lock(state->mutex);
    state->gone.wait(lock, [&] { return state->done; });
}

} // namespace platform

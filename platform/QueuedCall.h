#pragma once

#include <QObject>

#include <functional>

namespace platform {

// Calls handed from one thread to the event loop of another.
//  - post() queues `call` for `context`'s thread and returns at once;
//  - runAndWait() runs `call` there and returns once it has run; on `context`'s own thread it
//    is a direct call. The caller must not hold anything that thread waits for.
// A call whose context is null, or is destroyed before the call's turn, is dropped (and
// runAndWait() returns all the same).
//
// What the posting thread wrote before posting is visible to the call: Qt's event queue orders
// the two. Qt's own locks are not built for ThreadSanitizer, so the handoff is also announced to
// it when it is present; its reports then stay about our code.
class QueuedCall
{
public:
    static void post(QObject* context, std::function<void()> call);
    static void runAndWait(QObject* context, std::function<void()> call);
};

} // namespace platform

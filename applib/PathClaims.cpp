/*
 * Lets workers take sets of paths exclusively. claim waits on the condition variable until none of
 * its paths is in the shared set, then inserts them all. release removes them and wakes every
 * waiter.
 */
#include "applib/PathClaims.h"

#include <chrono>

namespace applib {

bool PathClaims::claim(const QStringList& paths, const std::function<bool()>& givenUp)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto free = [&] {
        for (const QString& path : paths) {
            if (m_taken.contains(path))
                return false;
        }
        return true;
    };
    while (!free()) {
        if (givenUp && givenUp())
            return false;
        // The timeout lets givenUp be asked again even when no release arrives.
        m_released.wait_for(lock, std::chrono::milliseconds(100));
    }
    for (const QString& path : paths)
        m_taken.insert(path);
    return true;
}

void PathClaims::release(const QStringList& paths)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        for (const QString& path : paths)
            m_taken.remove(path);
    }
    m_released.notify_all();
}

} // namespace applib

#pragma once

#include "session/CurrentUser.h"

#include <functional>
#include <mutex>

namespace session {

// The logged-in user once the session runs: the GUI thread changes it (the user panel's
// refresh), the receive thread reads it at every reconnect. Every access takes the lock; a
// reader gets a copy.
class SharedUser
{
public:
    CurrentUser get() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_user;
    }
    void set(const CurrentUser& user)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_user = user;
    }
    void modify(const std::function<void(CurrentUser&)>& change)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        change(m_user);
    }

private:
    mutable std::mutex m_mutex;
    CurrentUser m_user;
};

} // namespace session

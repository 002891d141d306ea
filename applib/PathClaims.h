#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <mutex>

namespace applib {

// Exclusive use of files and folders between download workers. A cancelled task's worker may
// still be writing its archive, or unpacking into its app folder, when a new request for the
// same app starts a new task: the new one waits until the old one has let go, so two workers
// never write the same archive or app folder at once.
class PathClaims
{
public:
    // Takes all of `paths` at once, waiting while any of them is taken. False (nothing taken)
    // when `givenUp` turns true while waiting; it is asked at least every 100 ms.
    bool claim(const QStringList& paths, const std::function<bool()>& givenUp);
    void release(const QStringList& paths);

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    QSet<QString> m_taken;
};

} // namespace applib

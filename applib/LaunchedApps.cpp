/*
 * Records launched apps under one mutex, refusing a second entry whose id is already held.
 */
#include "applib/LaunchedApps.h"

namespace applib {

bool LaunchedApps::add(const Entry& entry)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // A linear scan: the earlier entry for an id wins.
    for (const Entry& known : m_entries) {
        if (known.id == entry.id)
            return false;
    }
    m_entries.append(entry);
    return true;
}

QList<LaunchedApps::Entry> LaunchedApps::entries() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries;
}

} // namespace applib

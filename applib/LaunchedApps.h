#pragma once

#include "applib/AppKind.h"

#include <QList>
#include <QString>

#include <mutex>

namespace applib {

// The apps the shell started, so they can be ended at logout and exit. Each Id occurs once;
// entries stay for the rest of the run. Written on the page-command thread, read on the GUI
// thread (and by tests): guarded.
class LaunchedApps
{
public:
    struct Entry
    {
        QString id;
        QString exeFileName;
        AppKind kind = AppKind::Applib;
    };

    // False when the Id was there already (the first entry is kept).
    bool add(const Entry& entry);
    QList<Entry> entries() const;

private:
    mutable std::mutex m_mutex;
    QList<Entry> m_entries;
};

} // namespace applib

/*
 * Checks the entry's file-naming fields against AppFolders' rules before they are used as paths.
 */
#include "applib/AppEntry.h"

#include "applib/AppFolders.h"

namespace applib {

bool AppEntry::namesAreSafe() const
{
    return AppFolders::isAppName(Id) && AppFolders::isAppName(Name) && AppFolders::isInsidePath(ExeFileName);
}

} // namespace applib

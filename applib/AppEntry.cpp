#include "applib/AppEntry.h"

#include "applib/AppFolders.h"

namespace applib {

bool AppEntry::namesAreSafe() const
{
    return AppFolders::isPlainName(Id) && AppFolders::isPlainName(Name) && AppFolders::isInsidePath(ExeFileName);
}

} // namespace applib

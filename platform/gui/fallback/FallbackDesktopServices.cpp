// Systems without a desktop integration of their own: nothing opens, nothing is notified.
#include "platform/gui/SystemServices.h"

namespace platform {

void addDesktopServices(OsServices&)
{
}

} // namespace platform

// Systems without an implementation of their own: every concern does nothing.
#include "platform/OsServices.h"

namespace platform {

OsServices OsServices::forThisSystem()
{
    return OsServices();
}

} // namespace platform

// A program that uses one library below the windows, so the layering check can see what that
// library makes a program link.
#if defined(KAVREN_PROBE_session)
#include "session/Frame.h"
int main()
{
    return session::Frame::encode("{}").isEmpty() ? 1 : 0;
}
#elif defined(KAVREN_PROBE_applib)
#include "applib/VersionRecords.h"
int main()
{
    return applib::VersionRecords::installedVersionsTextOf("{}").isEmpty() ? 1 : 0;
}
#elif defined(KAVREN_PROBE_account)
#include "account/CacheClearMarker.h"
int main()
{
    return account::CacheClearMarker::asksToClear("true") ? 0 : 1;
}
#endif

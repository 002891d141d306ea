#pragma once

#include "platform/ServiceConfig.h"

#include <QString>

namespace platform {
class DesktopOpener;
class ProcessTable;
class RuntimeCheck;
} // namespace platform

namespace applib {

// The collaborators the app library works with, handed in by the shell (tests hand in fakes).
// They must outlive the library.
struct AppServices
{
    // Where the kind folders and version records live (platform::DataDir::path() in the shell).
    QString dataDir;
    platform::DesktopOpener& desktop;
    platform::ProcessTable& processes;
    platform::RuntimeCheck& runtime;
    // Home page of the support site; its help page for locked programs is /group/1/thread/3.
    QString supportSite = platform::ServiceConfig::supportSite();
};

} // namespace applib

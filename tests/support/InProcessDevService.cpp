/*
 * Starts the dev service in this process on port 0 with the source tree's pages. It returns null
 * after a gtest failure when the start fails.
 */
#include "tests/support/InProcessDevService.h"

#include <gtest/gtest.h>

namespace testsupport {

std::unique_ptr<devservice::DevService>
startInProcessDevService(const std::function<void(devservice::DevServiceOptions&)>& adjust)
{
    devservice::DevServiceOptions options;
    options.httpPort = 0;
    options.sessionPort = 0;
    options.pagesDir = KAVREN_SOURCE_DIR "/devservice/pages";
    // adjust runs after the defaults, so it can override them.
    if (adjust)
        adjust(options);
    auto service = std::make_unique<devservice::DevService>(options);
    std::string error;
    if (!service->start(&error)) {
        ADD_FAILURE() << "dev service: " << error;
        return nullptr;
    }
    service->runInBackground();
    return service;
}

} // namespace testsupport

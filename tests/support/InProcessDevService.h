#pragma once

#include "devservice/DevService.h"
#include "devservice/DevServiceOptions.h"

#include <functional>
#include <memory>

namespace testsupport {

// The dev service on a thread of this process, on free loopback ports, serving the source
// tree's pages. `adjust` changes the options first (a files folder, a second origin, a log).
// Null, with the reason added to the test's failures, when it did not start.
std::unique_ptr<devservice::DevService>
startInProcessDevService(const std::function<void(devservice::DevServiceOptions&)>& adjust = {});

} // namespace testsupport

#pragma once

#include <functional>

namespace testsupport {

// Checks `condition` every few milliseconds until it holds (true) or `ms` have passed (false).
// Processes no events: for conditions other threads or processes make true.
bool waitUntil(const std::function<bool()>& condition, int ms);

} // namespace testsupport

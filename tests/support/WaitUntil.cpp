/*
 * Polls a condition every 2 ms until it holds or the time runs out. The condition is checked
 * before the deadline, so a condition that already holds passes even with ms set to zero.
 */
#include "tests/support/WaitUntil.h"

#include <chrono>
#include <thread>

namespace testsupport {

bool waitUntil(const std::function<bool()>& condition, int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace testsupport

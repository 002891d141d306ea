#pragma once

#include <QString>

namespace testsupport {

// Copies the folder `from` with everything below it into `to` (created when missing). False
// when a file could not be copied.
bool copyTree(const QString& from, const QString& to);

} // namespace testsupport

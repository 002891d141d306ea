#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace platform {

// Replaces a file's whole content so that at every instant the path holds either the old or
// the new content, also across a crash or a power cut: the new content goes to a fresh file
// beside it, is flushed to the disk, and is renamed over the path; the folder is flushed after.
// A symbolic link at the path is replaced by the new regular file; its target is never written
// or changed. The new file gets `permissions` (by default readable and writable by the user,
// readable by others).
class AtomicFile
{
public:
    static constexpr QFileDevice::Permissions kDefaultPermissions
        = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    static constexpr QFileDevice::Permissions kPrivatePermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

    // false when the file could not be written; the path is then as it was.
    static bool write(const QString& path, const QByteArray& content,
                      QFileDevice::Permissions permissions = kDefaultPermissions);

    // Before a file that is present but could not be read is replaced, it is moved out of the
    // way once, so nothing is lost without a trace: to path + ".unreadable", or, when that name
    // is taken, ".unreadable-2", "-3" … (up to a bound). Only a regular file is moved. Answers
    // the new name, empty when nothing was moved.
    static QString keepAside(const QString& path);
};

} // namespace platform

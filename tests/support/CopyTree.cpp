/*
 * Copies a folder tree entry by entry: each path below `from` is appended to `to`, folders are
 * made, and the first failed file copy returns false, keeping what was already copied.
 */
#include "tests/support/CopyTree.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace testsupport {

bool copyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + source.mid(from.size());
        if (it.fileInfo().isDir()) {
            QDir().mkpath(target);
        } else if (!QFile::copy(source, target)) {
            return false;
        }
    }
    return true;
}

} // namespace testsupport

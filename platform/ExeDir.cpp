/*
 * Finds the running executable's folder by reading the /proc/self/exe link, cutting it at the last
 * separator and caching the result. A non-empty test override replaces the cached folder. file()
 * and join() build paths under it with one separator between folder and name.
 */
#include "platform/ExeDir.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <limits.h>
#include <unistd.h>

namespace platform {

namespace {
QString& overridden()
{
    static QString dir;
    return dir;
}

QString executablePath()
{
    char buffer[PATH_MAX];
    // readlink writes no terminating zero, so the text is built from exactly n bytes; n <= 0 means
    // the link could not be read.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0)
        return {};
    return QString::fromLocal8Bit(buffer, static_cast<int>(n));
}
} // namespace

QString ExeDir::path()
{
    if (!overridden().isEmpty())
        return overridden();
    static const QString dir = fromExecutablePath(executablePath());
    return dir;
}

QString ExeDir::fromExecutablePath(const QString& executablePath)
{
    // Either separator counts: for "/opt/kavren/app" the last '/' is at index 11, giving
    // "/opt/kavren"; with no separator both searches give -1.
    const qsizetype slash
        = std::max(executablePath.lastIndexOf(QLatin1Char('/')), executablePath.lastIndexOf(QLatin1Char('\\')));
    if (slash < 0)
        return {};
    return executablePath.left(slash);
}

QString ExeDir::file(const QString& name)
{
    return join(path(), name);
}

QString ExeDir::join(const QString& dir, const QString& name)
{
    // Only one leading separator is dropped: join("/a", "/b") gives "/a/b", but join("/a", "//b")
    // gives "/a//b".
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')))
        return dir + QLatin1Char('/') + name.mid(1);
    return dir + QLatin1Char('/') + name;
}

void ExeDir::overrideForTests(const QString& dir)
{
    overridden() = dir;
}

} // namespace platform

/*
 * Picks the folder the programs write to and caches it. path() returns the test override when one
 * is set. Otherwise it computes choose() once per process from ExeDir, XDG_DATA_HOME and the home
 * folder, and creates that folder. file() joins a name onto the result through ExeDir::join.
 */
#include "platform/DataDir.h"

#include "platform/ExeDir.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace platform {

namespace {

QString& overridden()
{
    static QString dir;
    return dir;
}

// access() with W_OK and X_OK asks whether the calling user may create files inside the folder; an
// empty path is refused before the system call.
bool writableFolder(const QString& dir)
{
    return !dir.isEmpty() && ::access(QFile::encodeName(dir).constData(), W_OK | X_OK) == 0;
}

} // namespace

QString DataDir::choose(const QString& exeDir, const QString& xdgDataHome, const QString& home)
{
    if (writableFolder(exeDir))
        return exeDir;
    // The XDG rule: a relative XDG_DATA_HOME is invalid and ignored.
    const QString dataHome = !xdgDataHome.isEmpty() && QDir::isAbsolutePath(xdgDataHome)
        ? xdgDataHome
        : home + QStringLiteral("/.local/share");
    // cleanPath removes doubled separators, so an XDG_DATA_HOME of "/data/" gives "/data/kavren"
    // rather than "/data//kavren".
    return QDir::cleanPath(dataHome + QStringLiteral("/kavren"));
}

QString DataDir::path()
{
    if (!overridden().isEmpty())
        return overridden();
    // The choice and the mkpath run only on the first call made without an override; later calls
    // reuse them even if the environment changed.
    static const QString dir = [] {
        const QString chosen = choose(ExeDir::path(), qEnvironmentVariable("XDG_DATA_HOME"), QDir::homePath());
        QDir().mkpath(chosen);
        return chosen;
    }();
    return dir;
}

QString DataDir::file(const QString& name)
{
    return ExeDir::join(path(), name);
}

void DataDir::overrideForTests(const QString& dir)
{
    overridden() = dir;
}

} // namespace platform

/*
 * Keeps one freedesktop autostart entry for the program. The folder comes from an explicit config
 * home, then an absolute XDG_CONFIG_HOME, then ~/.config. setCommand checks that the folder can be
 * created and writes a fixed desktop entry holding the escaped name and command in one atomic
 * write. command() finds the Exec line of the [Desktop Entry] group and undoes the escapes.
 * isWritable walks up to the nearest existing ancestor, so it can answer before anything has been
 * created.
 */
#include "platform/linux/XdgAutostart.h"

#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace platform {

XdgAutostart::XdgAutostart(QString fileName, QString name, QString configHome)
    : m_fileName(std::move(fileName))
    , m_name(std::move(name))
    , m_configHome(std::move(configHome))
{
}

QString XdgAutostart::folder() const
{
    // A non-empty configHome given to the constructor wins over the environment; an empty one
    // falls through to XDG_CONFIG_HOME.
    QString home = m_configHome;
    if (home.isEmpty())
        home = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The XDG rule: a relative XDG_CONFIG_HOME is invalid and ignored.
    if (home.isEmpty() || !QDir::isAbsolutePath(home))
        home = QDir::homePath() + QStringLiteral("/.config");
    return home + QStringLiteral("/autostart");
}

QString XdgAutostart::path() const
{
    return folder() + QLatin1Char('/') + m_fileName;
}

bool XdgAutostart::isWritable() const
{
    // The nearest folder that exists must let us create what is missing below it.
    QString dir = folder();
    // Example: with ~/.config missing, /home/u/.config/autostart and /home/u/.config are skipped
    // and /home/u is checked. Reaching the root without finding a folder (the parent equals the
    // path itself) gives false.
    while (!QFileInfo::exists(dir)) {
        const QString parent = QFileInfo(dir).path();
        if (parent == dir)
            return false;
        dir = parent;
    }
    // Creating entries needs W_OK and X_OK on that ancestor; an ancestor that exists as a plain
    // file is not a folder and fails.
    return QFileInfo(dir).isDir() && ::access(QFile::encodeName(dir).constData(), W_OK | X_OK) == 0;
}

QString XdgAutostart::escapeValue(const QString& value)
{
    QString out;
    // Only backslash, newline, tab and carriage return are escaped. For example, the two
    // characters backslash and n become three, a doubled backslash and n, while a real newline
    // becomes backslash-n.
    for (const QChar c : value) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\t'))
            out += QLatin1String("\\t");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else
            out += c;
    }
    return out;
}

QString XdgAutostart::unescapeValue(const QString& stored)
{
    QString out;
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const QChar c = stored.at(i);
        // A backslash that ends the string has nothing to escape and is kept as it is.
        if (c != QLatin1Char('\\') || i + 1 == stored.size()) {
            out += c;
            continue;
        }
        const QChar next = stored.at(++i);
        // "\s" reads as a space even though escapeValue never writes it; an unknown escape such as
        // "\x" keeps both of its characters.
        if (next == QLatin1Char('s'))
            out += QLatin1Char(' ');
        else if (next == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (next == QLatin1Char('t'))
            out += QLatin1Char('\t');
        else if (next == QLatin1Char('r'))
            out += QLatin1Char('\r');
        else if (next == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        else
            out += QLatin1Char('\\') + next;
    }
    return out;
}

QString XdgAutostart::command() const
{
    QFile file(path());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // An entry is a small text file; anything huge is not ours.
    const QByteArray content = file.read(64 * 1024);
    bool inEntry = false;
    const QList<QByteArray> lines = content.split('\n');
    for (const QByteArray& raw : lines) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Any other group header stops matching until a [Desktop Entry] header appears again.
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry || !line.startsWith(QLatin1String("Exec")))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Comparing the whole key before '=' keeps a key such as "ExecFoo" from matching; the
        // first Exec line of the group wins.
        if (eq < 0 || line.left(eq).trimmed() != QLatin1String("Exec"))
            continue;
        return unescapeValue(line.mid(eq + 1).trimmed());
    }
    return {};
}

bool XdgAutostart::setCommand(const QString& command)
{
    // mkpath creates every missing folder. The entry is always written whole, so no other key of
    // an existing file is kept.
    if (!isWritable() || !QDir().mkpath(folder()))
        return false;
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=%1\n"
                                         "Exec=%2\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(escapeValue(m_name), escapeValue(command));
    return AtomicFile::write(path(), entry.toUtf8());
}

bool XdgAutostart::remove()
{
    const QString p = path();
    // A dangling symlink does not count as existing but is still unlinked; a path that is absent
    // counts as already removed.
    if (!QFileInfo(p).isSymLink() && !QFileInfo::exists(p))
        return true;
    // unlink removes the link itself, never the file it points to.
    return ::unlink(QFile::encodeName(p).constData()) == 0;
}

} // namespace platform

/*
 * Parses and edits INI-style text line by line: section headers switch which section is current,
 * entries split at the first '=', and names match ignoring case. read() and write() go through
 * readText(), which sorts a file into missing, read or unreadable; write() rewrites the whole text
 * with writeToText() and hands it to AtomicFile.
 */
#include "platform/ProfileFile.h"

#include "platform/AtomicFile.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringList>

namespace platform {

namespace {

// "[name]" -> name (trimmed); otherwise a null string.
QString sectionName(const QString& line)
{
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(QLatin1Char('[')))
        return {};
    // Anything after the first ']' is ignored, so "[Main] ; note" names Main.
    const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
    if (close < 0)
        return {};
    return trimmed.mid(1, close - 1).trimmed();
}

// "key = value" -> key, value (both trimmed); false for lines without '='.
bool splitEntry(const QString& line, QString* key, QString* value)
{
    // The split is at the first '=', so "a=b=c" gives key a and value b=c; a line with an empty
    // key is not an entry.
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    *key = line.left(eq).trimmed();
    *value = line.mid(eq + 1).trimmed();
    return !key->isEmpty();
}

// Strips one pair of matching outer quotes, single or double: 'x' gives x, but 'x" is kept whole.
QString unquote(const QString& value)
{
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QStringList splitLines(const QString& text)
{
    QString normalised = text;
    // Only CRLF is turned into LF; a lone CR stays in the line and is later removed by trimming.
    normalised.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = normalised.split(QLatin1Char('\n'));
    // A final newline leaves an empty last item; dropping it stops writeToText, which always
    // appends a newline, from adding a blank line on every round trip.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

QString ProfileFile::readFromText(const QString& text, const QString& section, const QString& key,
                                  const QString& defaultValue)
{
    bool inSection = false;
    const QStringList lines = splitLines(text);
    for (const QString& line : lines) {
        const QString name = sectionName(line);
        // Every header resets the flag, so every section of that name is searched, and the first
        // matching key wins.
        if (!name.isNull()) {
            inSection = sameName(name, section);
            continue;
        }
        if (!inSection)
            continue;
        QString k, v;
        if (splitEntry(line, &k, &v) && sameName(k, key))
            return unquote(v).left(kMaxValueLength);
    }
    return defaultValue.left(kMaxValueLength);
}

QString ProfileFile::writeToText(const QString& text, const QString& section, const QString& key, const QString& value)
{
    QStringList lines = splitLines(text);
    const QString entry = key + QLatin1Char('=') + value;
    int sectionStart = -1;
    int lastEntryOfSection = -1;
    for (int i = 0; i < lines.size(); ++i) {
        const QString name = sectionName(lines.at(i));
        if (!name.isNull()) {
            // Only the first section of that name is edited; a later duplicate is never looked at,
            // even if it holds the key.
            if (sectionStart >= 0)
                break; // left the section without finding the key
            if (sameName(name, section)) {
                sectionStart = i;
                lastEntryOfSection = i;
            }
            continue;
        }
        if (sectionStart < 0)
            continue;
        QString k, v;
        if (splitEntry(lines.at(i), &k, &v) && sameName(k, key)) {
            lines[i] = entry;
            return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
        }
        // Blank lines do not move the insertion point, so a new entry goes right after the
        // section's last entry and not after the blank lines before the next header.
        if (!lines.at(i).trimmed().isEmpty())
            lastEntryOfSection = i;
    }
    if (sectionStart >= 0) {
        lines.insert(lastEntryOfSection + 1, entry);
    } else {
        lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
        lines.append(entry);
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

namespace {

enum class FileText { Missing, Read, Unreadable };

// The file's text: a file that is there but cannot be opened, is larger than the bound or is
// not UTF-8 text is unreadable.
FileText readText(const QString& path, QString* text)
{
    QFile file(path);
    if (!file.exists())
        return FileText::Missing;
    if (!file.open(QIODevice::ReadOnly) || file.size() > ProfileFile::kMaxFileSize)
        return FileText::Unreadable;
    QStringDecoder utf8(QStringDecoder::Utf8);
    *text = utf8.decode(file.readAll());
    // Any invalid UTF-8 makes the whole file unreadable instead of being decoded with replacement
    // characters.
    return utf8.hasError() ? FileText::Unreadable : FileText::Read;
}

} // namespace

QString ProfileFile::read(const QString& path, const QString& section, const QString& key, const QString& defaultValue)
{
    QString text;
    if (readText(path, &text) != FileText::Read)
        return defaultValue.left(kMaxValueLength);
    return readFromText(text, section, key, defaultValue);
}

bool ProfileFile::write(const QString& path, const QString& section, const QString& key, const QString& value)
{
    QString text;
    // A file we cannot read is kept aside rather than replaced by one holding a single key.
    if (readText(path, &text) == FileText::Unreadable) {
        AtomicFile::keepAside(path);
        text.clear();
    }
    // A missing file leaves text empty, so the new file holds only the section header and the
    // entry.
    return AtomicFile::write(path, writeToText(text, section, key, value).toUtf8());
}

} // namespace platform

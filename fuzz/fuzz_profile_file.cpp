// Profile files (platform::ProfileFile: UserInfo.ini, boxupdate.ini, the clear-cache marker) of
// any content. The first byte picks a key to write and the second how long its value is; the
// rest is the file. The file is read for every section and key the programs use; each value
// reads as at most 99 characters and as the in-memory reader reads the file's text (a file that
// is not UTF-8 reads as missing). Then one key is written: it must read back as written, and no
// other key may change (unless the file was unreadable, which a write keeps aside).
#include "fuzz/FuzzSupport.h"
#include "platform/ProfileFile.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

using platform::ProfileFile;

// The sections and keys the programs read, with the defaults they pass.
const std::vector<std::pair<QString, QString>>& knownKeys()
{
    static const std::vector<std::pair<QString, QString>> keys = {
        { QStringLiteral("LogOut"), QStringLiteral("LogOut") },
        { QStringLiteral("SystemSet"), QStringLiteral("TipCheck") },
        { QStringLiteral("SystemSet"), QStringLiteral("CancelRemind") },
        { QStringLiteral("13800000001PushID"), QStringLiteral("PushID") },
        { QStringLiteral("MIP"), QStringLiteral("mip") },
        { QStringLiteral("url"), QStringLiteral("url") },
        { QStringLiteral("kavrenup"), QStringLiteral("md5") },
        { QStringLiteral("kavrenup"), QStringLiteral("stamp") },
    };
    return keys;
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const auto& keys = knownKeys();
    const auto& written = keys[data[0] % keys.size()];
    const int valueLength = data[1] % 128;
    const QByteArray content(reinterpret_cast<const char*>(data + 2), static_cast<qsizetype>(size - 2));

    const QString dir = fuzz::processTempDir() + QStringLiteral("/profile");
    QDir(dir).removeRecursively();
    FUZZ_CHECK(QDir().mkpath(dir), "");
    const QString path = dir + QStringLiteral("/UserInfo.ini");
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly) && file.write(content) == content.size(), "");
    }

    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(content);
    const bool readable = !utf8.hasError();
    const QString fallback = QStringLiteral("default");
    std::vector<QString> before;
    for (const auto& [section, key] : keys) {
        const QString value = ProfileFile::read(path, section, key, fallback);
        FUZZ_CHECK(value.size() <= ProfileFile::kMaxValueLength, fuzz::text(value));
        const QString expected = readable ? ProfileFile::readFromText(text, section, key, fallback) : fallback;
        FUZZ_CHECK(value == expected, fuzz::text(section + QLatin1Char('.') + key) + ": " + fuzz::text(value));
        before.push_back(value);
    }

    // A value the way a program writes one: one line, no blanks around it, not in quotes. It is
    // taken from the file's own text so it holds what the file holds.
    QString value = text.left(valueLength);
    value.remove(QLatin1Char('\r'));
    value.remove(QLatin1Char('\n'));
    value = value.trimmed();
    while (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\''))
           && value.back() == value.front())
        value = value.chopped(1).trimmed();
    FUZZ_CHECK(ProfileFile::write(path, written.first, written.second, value), "the write failed");
    const QString readBack = ProfileFile::read(path, written.first, written.second, fallback);
    FUZZ_CHECK(readBack == value.left(ProfileFile::kMaxValueLength),
               "wrote '" + fuzz::text(value) + "', read '" + fuzz::text(readBack) + "'");
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto& [section, key] = keys[i];
        if (sameName(section, written.first) && sameName(key, written.second))
            continue;
        const QString now = ProfileFile::read(path, section, key, fallback);
        FUZZ_CHECK(now == (readable ? before[i] : fallback),
                   "writing " + fuzz::text(written.first + QLatin1Char('.') + written.second) + " changed "
                       + fuzz::text(section + QLatin1Char('.') + key) + " from " + fuzz::text(before[i]) + " to "
                       + fuzz::text(now));
    }
    FUZZ_CHECK(readable || QFile::exists(path + QStringLiteral(".unreadable")),
               "an unreadable file was replaced without keeping it");
    return 0;
}

// The version records of installed apps (applib::VersionRecords) of any content: the page's
// GetSoftVersion text made from them, and a new version recorded into them. The first byte
// picks the kind and the Id recorded; the rest is the record file. The page's text is "null\n"
// or the list as JSON; after a record the file is one we can read, holds the new version under
// its Id and every other record's Id and Version as before.
#include "applib/AppKind.h"
#include "applib/VersionRecords.h"
#include "fuzz/FuzzSupport.h"
#include "platform/JsonReader.h"
#include "platform/MemberReader.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QPair>

#include <json/value.h>

#include <cstddef>
#include <cstdint>

namespace {

using applib::AppKind;
using applib::VersionRecords;
using Records = QList<QPair<QString, QString>>;

QString textOf(const Json::Value& v)
{
    QString text;
    platform::MemberReader::toText(v, &text);
    return text;
}

// The (Id, Version) pairs of a record file, read apart from VersionRecords; false when the file
// is no object we can read.
bool recordsOf(const QByteArray& file, Records* out)
{
    Json::Value root;
    if (!platform::JsonReader::parse(file, &root) || !root.isObject())
        return false;
    const Json::Value& list = root["SoftVersionList"];
    if (list.isArray()) {
        for (const Json::Value& record : list) {
            if (record.isObject())
                out->append({ textOf(record["Id"]), textOf(record["Version"]) });
        }
    }
    return true;
}

void checkPageText(const QByteArray& file)
{
    const QString text = VersionRecords::installedVersionsTextOf(file);
    if (text == QLatin1String("null\n"))
        return;
    Json::Value root;
    FUZZ_CHECK(platform::JsonReader::parse(file, &root) && root.isObject() && root["SoftVersionList"].isArray(),
               "a list from a file without one");
    Json::Value shown;
    FUZZ_CHECK(platform::JsonReader::parse(text.toUtf8(), &shown) && shown.isArray(), fuzz::text(text));
    FUZZ_CHECK(shown.size() == root["SoftVersionList"].size() && !shown.empty(), fuzz::text(text));
    FUZZ_CHECK(text.endsWith(QLatin1Char('\n')), "");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const AppKind kind = data[0] & 1 ? AppKind::WeApplib : AppKind::Applib;
    // An Id the file may well hold ("1" … "8"), or one it does not.
    const QString id = data[0] & 0x10 ? QStringLiteral("new-app") : QString::number(1 + (data[0] >> 5));
    const QString version = QStringLiteral("9.8.7");
    const QByteArray file(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

    checkPageText(file);

    const QString dir = fuzz::processTempDir() + QStringLiteral("/records");
    QDir(dir).removeRecursively();
    FUZZ_CHECK(QDir().mkpath(dir), "");
    const QString path = dir + QLatin1Char('/') + applib::recordFileName(kind);
    {
        QFile out(path);
        FUZZ_CHECK(out.open(QIODevice::WriteOnly) && out.write(file) == file.size(), "");
    }
    Records before;
    const bool readable = recordsOf(file, &before);
    FUZZ_CHECK(VersionRecords::RecordVersion(dir, kind, id, version), "the record could not be written");

    QFile in(path);
    FUZZ_CHECK(in.open(QIODevice::ReadOnly), "");
    Records after;
    FUZZ_CHECK(recordsOf(in.readAll(), &after), "the written file does not read");
    Records expected = before;
    bool found = false;
    for (auto& record : expected) {
        if (record.first == id) {
            record.second = version;
            found = true;
        }
    }
    if (!found)
        expected.append({ id, version });
    FUZZ_CHECK(after == expected,
               std::to_string(after.size()) + " records, " + std::to_string(expected.size()) + " expected");
    FUZZ_CHECK(readable || QFile::exists(path + QStringLiteral(".unreadable")),
               "an unreadable record file was replaced without keeping it");
    if (kind == AppKind::Applib)
        FUZZ_CHECK(VersionRecords::installedVersionsText(dir) != QLatin1String("null\n"), "");
    return 0;
}

#include "applib/VersionRecords.h"

#include "applib/AppKind.h"
#include "platform/AtomicFile.h"
#include "platform/CompactJson.h"
#include "platform/JsonReader.h"
#include "platform/MemberReader.h"

#include <QFile>
#include <QList>
#include <QPair>

#include <json/json.h>

#include <mutex>

namespace applib {

namespace {

// One writer at a time across the process: each write reads the file, changes it and
// replaces it, and two at once would lose one of the changes.
std::mutex& recordsMutex()
{
    static std::mutex mutex;
    return mutex;
}

bool readRecordFile(const QString& path, Json::Value* root)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return platform::JsonReader::parse(file.readAll(), root);
}

// A member taken as a string, as the records were always read: text as it is, numbers and
// truth values in their usual spelling, anything else empty.
QString memberText(const Json::Value& value)
{
    QString text;
    platform::MemberReader::toText(value, &text);
    return text;
}

} // namespace

QByteArray VersionRecords::recordFileText(const QList<QPair<QString, QString>>& list)
{
    Json::Value array(Json::arrayValue);
    for (const auto& pair : list) {
        Json::Value entry(Json::objectValue);
        entry["Id"] = pair.first.toStdString();
        entry["Version"] = pair.second.toStdString();
        array.append(entry);
    }
    Json::Value root(Json::objectValue);
    root["SoftVersionList"] = array;
    return platform::CompactJson::write(root);
}

bool VersionRecords::RecordVersion(const QString& dataDir, AppKind kind, const QString& id, const QString& version)
{
    const std::lock_guard<std::mutex> lock(recordsMutex());
    const QString path = dataDir + QLatin1Char('/') + recordFileName(kind);

    QList<QPair<QString, QString>> list;
    Json::Value root;
    const bool readable = readRecordFile(path, &root) && root.isObject();
    // A record we cannot read is not overwritten unseen: it is kept beside the new one.
    if (!readable)
        platform::AtomicFile::keepAside(path);
    if (readable) {
        const Json::Value& records = root["SoftVersionList"];
        if (records.isArray()) {
            for (const Json::Value& record : records) {
                if (record.isObject())
                    list.append({ memberText(record["Id"]), memberText(record["Version"]) });
            }
        }
    }

    bool found = false;
    for (auto& pair : list) {
        if (pair.first == id) {
            pair.second = version;
            found = true;
        }
    }
    if (!found)
        list.append({ id, version });
    return platform::AtomicFile::write(path, recordFileText(list));
}

QString VersionRecords::installedVersionsTextOf(const QByteArray& recordFile)
{
    Json::Value root;
    const bool parsed = platform::JsonReader::parse(recordFile, &root);
    if (!parsed || !root.isObject() || !root["SoftVersionList"].isArray() || root["SoftVersionList"].empty())
        return QStringLiteral("null\n");
    Json::Value copy(Json::arrayValue);
    for (const Json::Value& entry : root["SoftVersionList"])
        copy.append(entry);
    // jsoncpp's styled writer: three-space indents, short arrays of plain values on one line,
    // and a line feed at the end.
    Json::StyledWriter writer;
    return QString::fromStdString(writer.write(copy));
}

QString VersionRecords::installedVersionsText(const QString& dataDir)
{
    QFile file(dataDir + QLatin1Char('/') + recordFileName(AppKind::Applib));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("null\n");
    return installedVersionsTextOf(file.readAll());
}

} // namespace applib

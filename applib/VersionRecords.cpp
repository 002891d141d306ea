#include "applib/VersionRecords.h"

#include "platform/JsonReader.h"

#include <QFile>

#include <json/json.h>

#include <memory>

namespace applib {

QString VersionRecords::installedVersionsTextOf(const QByteArray& recordFile)
{
    Json::Value root;
    const bool parsed = platform::JsonReader::parse(recordFile, &root);
    if (!parsed || !root.isObject() || !root["SoftVersionList"].isArray() || root["SoftVersionList"].empty())
        return QStringLiteral("null\n");
    Json::Value copy(Json::arrayValue);
    for (const Json::Value& entry : root["SoftVersionList"])
        copy.append(entry);
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "   ";
    return QString::fromStdString(Json::writeString(writer, copy) + '\n');
}

QString VersionRecords::installedVersionsText(const QString& dataDir)
{
    QFile file(dataDir + QStringLiteral("/DownLoadAppInfo.json"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("null\n");
    return installedVersionsTextOf(file.readAll());
}

} // namespace applib

#include "shell/WebDialogDescription.h"

#include "platform/JsonReader.h"

#include <json/value.h>

namespace shell {

namespace {

QString text(const Json::Value& v)
{
    return v.isString() ? QString::fromStdString(v.asString()) : QString();
}

int number(const Json::Value& v)
{
    return v.isInt() ? v.asInt() : 0;
}

} // namespace

bool WebDialogDescription::decode(const QString& base64, WebDialogDescription* out)
{
    const QByteArray latin = base64.toLatin1();
    const auto decoded = QByteArray::fromBase64Encoding(latin, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || latin.isEmpty())
        return false;
    Json::Value root;
    if (!platform::JsonReader::parse(*decoded, &root) || !root.isObject())
        return false;
    WebDialogDescription d;
    d.title = text(root["title"]);
    d.url = text(root["url"]);
    const Json::Value& position = root["position"];
    if (position.isObject()) {
        d.x = number(position["x"]);
        d.y = number(position["y"]);
        d.dx = number(position["dx"]);
        d.dy = number(position["dy"]);
    }
    *out = d;
    return true;
}

} // namespace shell

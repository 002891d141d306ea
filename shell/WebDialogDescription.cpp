/*
 * Turns a page's Base64 text into a WebDialogDescription. It decodes with abort on errors, parses
 * the JSON, then reads title, url and the four position numbers with helpers that default to empty
 * text or 0. The result is built in a local and copied to *out only on success.
 */
#include "shell/WebDialogDescription.h"

#include "platform/JsonReader.h"

#include <json/value.h>

#include <limits>

namespace shell {

namespace {

QString text(const Json::Value& v)
{
    // Any non-string member, including a missing one, gives an empty string.
    return v.isString() ? QString::fromStdString(v.asString()) : QString();
}

// A number as an int, a fraction cut toward zero (600.5 is 600); anything else, or a number
// beyond an int, is 0.
int number(const Json::Value& v)
{
    if (!v.isDouble())
        return 0;
    const double value = v.asDouble();
    // Written as a negated in-range test so that NaN, for which both comparisons are false, also
    // gives 0. For example, 2147483647.9 passes the test and is cut to 2147483647.
    if (!(value > std::numeric_limits<int>::min() - 1.0 && value < std::numeric_limits<int>::max() + 1.0))
        return 0;
    return static_cast<int>(value);
}

} // namespace

bool WebDialogDescription::decode(const QString& base64, WebDialogDescription* out)
{
    const QByteArray latin = base64.toLatin1();
    const auto decoded = QByteArray::fromBase64Encoding(latin, QByteArray::AbortOnBase64DecodingErrors);
    // An empty text decodes without error to empty bytes, so it is rejected here.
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

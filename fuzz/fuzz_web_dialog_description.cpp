// What a page asks the web dialog to show (shell::WebDialogDescription: Base64 of a JSON
// object). The first byte chooses the form of the rest: below 128 it is the page's argument
// itself (Base64 or not), else it is the JSON, which is sent as its Base64. Rules: a refused
// description leaves the output as it was; an accepted one carries the JSON's title, address and
// whole-number position and size; and the description written again reads back the same.
#include "fuzz/FuzzSupport.h"
#include "platform/JsonReader.h"
#include "shell/WebDialogDescription.h"

#include <QByteArray>

#include <json/value.h>
#include <json/writer.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <tuple>

namespace {

using shell::WebDialogDescription;

auto fields(const WebDialogDescription& d)
{
    return std::tie(d.title, d.url, d.x, d.y, d.dx, d.dy);
}

// A position member as the description reads it, worked out apart from it: a number within
// the int range, its fraction cut; else 0.
int expectedNumber(const Json::Value& v)
{
    if (!v.isNumeric())
        return 0;
    const double value = v.asDouble();
    if (!std::isfinite(value) || std::trunc(value) < -2147483648.0 || std::trunc(value) > 2147483647.0)
        return 0;
    return static_cast<int>(std::trunc(value));
}

QString encoded(const WebDialogDescription& d)
{
    Json::Value root(Json::objectValue);
    root["title"] = d.title.toStdString();
    root["url"] = d.url.toStdString();
    Json::Value position(Json::objectValue);
    position["x"] = d.x;
    position["y"] = d.y;
    position["dx"] = d.dx;
    position["dy"] = d.dy;
    root["position"] = position;
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return QString::fromLatin1(QByteArray::fromStdString(Json::writeString(writer, root)).toBase64());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    const bool fromJson = data[0] >= 128;
    const QString argument = fromJson ? QString::fromLatin1(rest.toBase64()) : QString::fromUtf8(rest);

    WebDialogDescription d;
    d.title = QStringLiteral("untouched");
    d.x = 7;
    const WebDialogDescription before = d;
    if (!WebDialogDescription::decode(argument, &d)) {
        FUZZ_CHECK(fields(d) == fields(before), "a refused description changed the output");
        if (fromJson) {
            Json::Value root;
            FUZZ_CHECK(!platform::JsonReader::parse(rest, &root) || !root.isObject(),
                       "the Base64 of a JSON object was refused");
        }
        return 0;
    }
    if (fromJson) {
        Json::Value root;
        FUZZ_CHECK(platform::JsonReader::parse(rest, &root) && root.isObject(), "");
        const Json::Value& title = root["title"];
        const Json::Value& url = root["url"];
        FUZZ_CHECK(d.title == (title.isString() ? QString::fromStdString(title.asString()) : QString()),
                   fuzz::text(d.title));
        FUZZ_CHECK(d.url == (url.isString() ? QString::fromStdString(url.asString()) : QString()), fuzz::text(d.url));
        const Json::Value& position = root["position"];
        const bool placed = position.isObject();
        FUZZ_CHECK(d.x == (placed ? expectedNumber(position["x"]) : 0), std::to_string(d.x));
        FUZZ_CHECK(d.y == (placed ? expectedNumber(position["y"]) : 0), std::to_string(d.y));
        FUZZ_CHECK(d.dx == (placed ? expectedNumber(position["dx"]) : 0), std::to_string(d.dx));
        FUZZ_CHECK(d.dy == (placed ? expectedNumber(position["dy"]) : 0), std::to_string(d.dy));
    }
    WebDialogDescription again;
    FUZZ_CHECK(WebDialogDescription::decode(encoded(d), &again), "the description written again was refused");
    FUZZ_CHECK(fields(again) == fields(d), "the description written again reads differently");
    return 0;
}

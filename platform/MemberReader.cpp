/*
 * Reads members of a parsed command object with the protocol's coercions. parse() cuts the payload
 * at its first zero byte, takes the first JSON value through JsonReader and requires an object.
 * The read methods locate the member through member(), then convert it with toText, toInt, toBool
 * or the array check. A read writes its output only on success. The reader holds a reference, so
 * the object must outlive it.
 */
#include "platform/MemberReader.h"

#include "platform/JsonReader.h"

#include <json/value.h>

#include <climits>
#include <cmath>

namespace platform {

MemberReader::MemberReader(const Json::Value& object)
    : m_object(object)
{
}

QByteArray MemberReader::commandText(const QByteArray& payload)
{
    // For "{\"a\":1}\0junk" the text ends before the zero byte; without a zero byte the whole
    // payload is used.
    const qsizetype zero = payload.indexOf('\0');
    return zero < 0 ? payload : payload.left(zero);
}

bool MemberReader::parse(const QByteArray& payload, Json::Value* root)
{
    const QByteArray text = commandText(payload);
    Json::Value value;
    // The first complete value counts; what follows it is ignored.
    if (!platform::JsonReader::parse(text, &value, platform::JsonReader::Extent::FirstValue))
        return false;
    // A top-level array or scalar such as 3 fails here even though it parses.
    if (!value.isObject())
        return false;
    *root = std::move(value);
    return true;
}

bool MemberReader::member(const char* name, const Json::Value** value) const
{
    // One static null stands in for an absent member and for every member of a null object, so the
    // caller always receives a valid pointer.
    static const Json::Value null;
    if (m_object.isNull()) {
        *value = &null;
        return true;
    }
    if (!m_object.isObject())
        return false;
    // The lookup uses explicit byte bounds, so name must be zero-terminated.
    const Json::Value* found = m_object.find(name, name + std::char_traits<char>::length(name));
    *value = found ? found : &null;
    return true;
}

bool MemberReader::toText(const Json::Value& value, QString* out)
{
    switch (value.type()) {
    case Json::nullValue:
        *out = QString();
        return true;
    case Json::stringValue: {
        const char* begin = nullptr;
        const char* end = nullptr;
        // begin and end bound the raw bytes, so zero bytes inside the string survive the UTF-8
        // conversion.
        value.getString(&begin, &end);
        *out = QString::fromUtf8(begin, static_cast<qsizetype>(end - begin));
        return true;
    }
    case Json::intValue:
    case Json::uintValue:
    case Json::realValue:
    case Json::booleanValue:
        *out = QString::fromStdString(value.asString());
        return true;
    case Json::arrayValue:
    case Json::objectValue:
        break;
    }
    return false;
}

bool MemberReader::toInt(const Json::Value& value, int* out)
{
    switch (value.type()) {
    case Json::nullValue:
        *out = 0;
        return true;
    // 3000000000 arrives as uintValue and fails the range check, while -5 arrives as intValue and
    // passes.
    case Json::intValue:
    case Json::uintValue:
        // jsoncpp's own range check: the value fits an int.
        if (!value.isInt())
            return false;
        *out = value.asInt();
        return true;
    case Json::realValue: {
        // A fraction is cut off; a value outside the int range cannot be read.
        const double number = value.asDouble();
        // The negated test also refuses NaN, for which both comparisons are false; 2.9 gives 2 and
        // -2.9 gives -2.
        if (!(number >= static_cast<double>(INT_MIN) && number <= static_cast<double>(INT_MAX)))
            return false;
        *out = static_cast<int>(std::trunc(number));
        return true;
    }
    case Json::booleanValue:
        *out = value.asBool() ? 1 : 0;
        return true;
    case Json::stringValue:
    case Json::arrayValue:
    case Json::objectValue:
        break;
    }
    return false;
}

bool MemberReader::toBool(const Json::Value& value, bool* out)
{
    switch (value.type()) {
    case Json::nullValue:
        *out = false;
        return true;
    case Json::booleanValue:
        *out = value.asBool();
        return true;
    // The widest integer form is used, so 4294967296 reads as true instead of being cut down to an
    // int.
    case Json::intValue:
        *out = value.asLargestInt() != 0;
        return true;
    case Json::uintValue:
        *out = value.asLargestUInt() != 0;
        return true;
    case Json::realValue:
        *out = value.asDouble() != 0.0;
        return true;
    case Json::stringValue:
    case Json::arrayValue:
    case Json::objectValue:
        break;
    }
    return false;
}

bool MemberReader::readText(const char* name, QString* out) const
{
    const Json::Value* value = nullptr;
    return member(name, &value) && toText(*value, out);
}

bool MemberReader::readInt(const char* name, int* out) const
{
    const Json::Value* value = nullptr;
    return member(name, &value) && toInt(*value, out);
}

bool MemberReader::readBool(const char* name, bool* out) const
{
    const Json::Value* value = nullptr;
    return member(name, &value) && toBool(*value, out);
}

bool MemberReader::readArray(const char* name, Json::Value* out) const
{
    const Json::Value* value = nullptr;
    if (!member(name, &value))
        return false;
    // Null becomes an empty array so callers can loop without a separate check; a real array is
    // copied into out.
    if (value->isNull()) {
        *out = Json::Value(Json::arrayValue);
        return true;
    }
    if (!value->isArray())
        return false;
    *out = *value;
    return true;
}

} // namespace platform

/*
 * Builds bridge arguments and reads them back. Each factory sets the kind and at most one payload
 * field, and fromTagged picks the factory from the loader's "t" tag. The accessors return the
 * payload only when the kind matches, and otherwise give empty text, 0 or false.
 */
#include "browser/ScriptValue.h"

#include <json/value.h>

#include <cmath>
#include <limits>

namespace browser {

ScriptValue ScriptValue::null()
{
    ScriptValue v;
    v.m_kind = Kind::Null;
    return v;
}

ScriptValue ScriptValue::string(const QString& text)
{
    ScriptValue v;
    v.m_kind = Kind::String;
    v.m_text = text;
    return v;
}

ScriptValue ScriptValue::number(double value)
{
    ScriptValue v;
    v.m_kind = Kind::Number;
    v.m_number = value;
    return v;
}

ScriptValue ScriptValue::boolean(bool value)
{
    ScriptValue v;
    v.m_kind = Kind::Bool;
    v.m_bool = value;
    return v;
}

ScriptValue ScriptValue::object()
{
    ScriptValue v;
    v.m_kind = Kind::Object;
    return v;
}

// A non-object, a missing or non-text tag, or an unknown tag such as "u" all give undefined.
ScriptValue ScriptValue::fromTagged(const Json::Value& tagged)
{
    if (!tagged.isObject())
        return undefined();
    const Json::Value& t = tagged["t"];
    const Json::Value& v = tagged["v"];
    const std::string tag = t.isString() ? t.asString() : std::string();
    if (tag == "s")
        return string(v.isString() ? QString::fromStdString(v.asString()) : QString());
    // NaN and the infinities travel as null: numbers, but never integral.
    if (tag == "n")
        return number(v.isNumeric() ? v.asDouble() : std::numeric_limits<double>::quiet_NaN());
    // A "b" whose value is not a JSON boolean reads as false.
    if (tag == "b")
        return boolean(v.isBool() && v.asBool());
    if (tag == "l")
        return null();
    if (tag == "o")
        return object();
    return undefined();
}

QString ScriptValue::text() const
{
    return m_kind == Kind::String ? m_text : QString();
}

int ScriptValue::toInt() const
{
    // NaN, the infinities and fractions are refused before the cast, so 2.5 reads as 0 and the
    // static_cast below only ever sees whole numbers.
    if (m_kind != Kind::Number || !std::isfinite(m_number) || std::trunc(m_number) != m_number)
        return 0;
    // A number out of range also reads as 0 rather than wrapping: 2147483648 gives 0.
    if (m_number < std::numeric_limits<int>::min() || m_number > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(m_number);
}

quint32 ScriptValue::toUInt() const
{
    if (m_kind != Kind::Number || !std::isfinite(m_number) || std::trunc(m_number) != m_number)
        return 0;
    // Negative numbers give 0, so -1 never becomes 4294967295, and 4294967296 gives 0 as well.
    if (m_number < 0 || m_number > std::numeric_limits<quint32>::max())
        return 0;
    return static_cast<quint32>(m_number);
}

bool ScriptValue::toBool() const
{
    return m_kind == Kind::Bool && m_bool;
}

} // namespace browser

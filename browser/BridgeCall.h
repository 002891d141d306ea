#pragma once

#include "browser/ScriptValue.h"

#include <QString>

namespace browser {

// One bridge call as the bridge loader sends it: {"n":"<function>","a":[<tagged argument>…]},
// each argument tagged with its script type (see ScriptValue::fromTagged). Reading it needs no
// browser engine, so the page's text can be checked apart from one.
struct BridgeCall
{
    QString name;
    ScriptArgs args;

    // false for a text that is not a JSON object or names no function; *out is then untouched.
    // An "a" that is not an array is no argument; an element that is not a tagged value is
    // undefined.
    static bool decode(const QString& body, BridgeCall* out);
};

} // namespace browser

/*
 * Turns a bridge call's JSON text into a function name and a list of script values, which
 * BrowserRuntime::handleBridgeCall then passes to the dispatcher.
 */
#include "browser/BridgeCall.h"

#include "platform/JsonReader.h"

#include <json/value.h>

#include <utility>

namespace browser {

bool BridgeCall::decode(const QString& body, BridgeCall* out)
{
    Json::Value call;
    if (!platform::JsonReader::parse(body.toUtf8(), &call) || !call.isObject())
        return false;
    const Json::Value& nameValue = call["n"];
    const QString name = nameValue.isString() ? QString::fromStdString(nameValue.asString()) : QString();
    if (name.isEmpty())
        return false;
    // Built aside and moved into *out only at the end, so a rejected text leaves the caller's call
    // untouched.
    BridgeCall decoded { name, {} };
    const Json::Value& tagged = call["a"];
    if (tagged.isArray()) {
        for (const Json::Value& value : tagged)
            decoded.args.append(ScriptValue::fromTagged(value));
    }
    *out = std::move(decoded);
    return true;
}

} // namespace browser

/*
 * Builds a FileRule from the JSON body of a control request. The path is required; every other
 * member is optional and type-checked, so an object holding only "path" yields a rule that does
 * nothing. Each helper leaves the default in place when its member is absent and fills error on a
 * wrong type.
 */
#include "devservice/FileRule.h"

#include "platform/JsonReader.h"

#include <json/json.h>

#include <memory>

namespace devservice {

namespace {

// An absent member returns true with out untouched, so defaults such as -1 for stallAfter survive;
// a fraction such as 1.5 is not integral and fails.
bool readInt(const Json::Value& object, const char* name, std::int64_t* out, std::string* error)
{
    if (!object.isMember(name))
        return true;
    const Json::Value& value = object[name];
    if (!value.isIntegral()) {
        *error = std::string(name) + " must be an integer";
        return false;
    }
    *out = value.asInt64();
    return true;
}

// Whole and fractional numbers both pass, e.g. 0.25; a negative number fails.
bool readSeconds(const Json::Value& object, const char* name, double* out, std::string* error)
{
    if (!object.isMember(name))
        return true;
    const Json::Value& value = object[name];
    if (!value.isNumeric() || value.asDouble() < 0) {
        *error = std::string(name) + " must be a number of seconds";
        return false;
    }
    *out = value.asDouble();
    return true;
}

bool readBool(const Json::Value& object, const char* name, bool* out, std::string* error)
{
    if (!object.isMember(name))
        return true;
    const Json::Value& value = object[name];
    if (!value.isBool()) {
        *error = std::string(name) + " must be true or false";
        return false;
    }
    *out = value.asBool();
    return true;
}

} // namespace

bool FileRule::fromJson(const std::string& text, std::string* path, FileRule* rule, std::string* error)
{
    Json::Value object;
    // Any text that does not parse, or that parses to something other than an object (an array,
    // say), is refused.
    if (!platform::JsonReader::parse(text, &object) || !object.isObject()) {
        *error = "the body must be a JSON object";
        return false;
    }
    if (!object["path"].isString() || object["path"].asString().empty()) {
        *error = "path must be a non-empty string";
        return false;
    }
    *path = object["path"].asString();

    // Members are read into a local rule, so *rule is left unchanged when any member fails.
    FileRule read;
    // status and uses are read as 64-bit numbers and narrowed only after the range checks below.
    std::int64_t status = 0;
    std::int64_t uses = 0;
    // The || chain stops at the first bad member, so error holds that member's message and no
    // later one.
    if (!readInt(object, "throttle", &read.throttle, error) || !readInt(object, "stallAfter", &read.stallAfter, error)
        || !readSeconds(object, "stallSeconds", &read.stallSeconds, error)
        || !readInt(object, "dropAfter", &read.dropAfter, error)
        || !readSeconds(object, "delayHeaders", &read.delayHeaders, error) || !readInt(object, "status", &status, error)
        || !readBool(object, "ignoreRange", &read.ignoreRange, error)
        || !readBool(object, "noContentLength", &read.noContentLength, error)
        || !readBool(object, "noContentLengthForRange", &read.noContentLengthForRange, error)
        || !readBool(object, "endless", &read.endless, error) || !readInt(object, "rangeLimit", &read.rangeLimit, error)
        || !readInt(object, "uses", &uses, error))
        return false;
    // 0 means no forced status; 404 passes, while 42 or 700 fail.
    if (status != 0 && (status < 100 || status > 599)) {
        *error = "status must be an HTTP status";
        return false;
    }
    if (object.isMember("redirectTo")) {
        if (!object["redirectTo"].isString()) {
            *error = "redirectTo must be a string";
            return false;
        }
        read.redirectTo = object["redirectTo"].asString();
    }
    // stallAfter and dropAfter are not checked here: a negative value leaves that fault off.
    if (read.throttle < 0 || read.rangeLimit < 0 || uses < 0) {
        *error = "throttle, rangeLimit and uses must not be negative";
        return false;
    }
    // A status that reaches this point lies in 100..599, so the narrowing keeps its value.
    read.status = static_cast<int>(status);
    read.uses = static_cast<int>(uses);
    *rule = read;
    return true;
}

} // namespace devservice

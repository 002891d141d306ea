/*
 * Shared helpers for the service's JSON endpoints: a compact reply that always carries "ok",
 * reading a request body as an object (answering 400 on failure), and reading a numeric query
 * parameter.
 */
#include "devservice/JsonReply.h"

#include "platform/JsonReader.h"

#include <httplib.h>
#include <json/reader.h>
#include <json/writer.h>

#include <cstdlib>

namespace devservice {

void replyJson(httplib::Response& response, Json::Value body, int status)
{
    // An "ok" set by the caller is kept; otherwise 200 gives true and any other status false, so
    // 404 gives false.
    if (!body.isMember("ok"))
        body["ok"] = status == 200;
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    response.status = status;
    response.set_header("Cache-Control", "no-store");
    response.set_content(Json::writeString(builder, body) + "\n", "application/json; charset=utf-8");
}

bool readJsonBody(const httplib::Request& request, httplib::Response& response, Json::Value* out)
{
    // An empty body counts as {}, so endpoints without arguments accept an empty POST.
    if (request.body.empty()) {
        *out = Json::Value(Json::objectValue);
        return true;
    }
    // On failure the 400 has already been written, so the caller only needs to return.
    if (!platform::JsonReader::parse(request.body, out, platform::JsonReader::Extent::FirstValue) || !out->isObject()) {
        Json::Value error(Json::objectValue);
        error["ok"] = false;
        error["error"] = "the body is not a JSON object";
        replyJson(response, error, 400);
        return false;
    }
    return true;
}

std::uint64_t numberParam(const httplib::Request& request, const std::string& name)
{
    if (!request.has_param(name.c_str()))
        return 0;
    // strtoull takes the leading digits: "12abc" gives 12 and "abc" gives 0.
    return std::strtoull(request.get_param_value(name.c_str()).c_str(), nullptr, 10);
}

} // namespace devservice

#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

namespace devservice {

// Answers with a compact JSON object; "ok" is added when missing (true for status 200).
void replyJson(httplib::Response& response, Json::Value body, int status = 200);

// Parses the request body (empty means {}); answers 400 itself when it is not a JSON object.
bool readJsonBody(const httplib::Request& request, httplib::Response& response, Json::Value* out);

// The query parameter as an unsigned number; 0 when absent or not a number.
std::uint64_t numberParam(const httplib::Request& request, const std::string& name);

} // namespace devservice

/*
 * Adds the /control/session routes that let a test drive the session server. Each handler reads
 * optional JSON members with defaults, hands them to one SessionServer call and answers with a
 * small JSON object built from that call's result. The lambdas hold references to the session and
 * the log, so both must outlive the HTTP server. Handlers run on the server's worker threads, and
 * the push route sleeps on one of them between rounds.
 */
#include "devservice/ControlApi.h"

#include "devservice/DevLog.h"
#include "devservice/JsonReply.h"
#include "devservice/SessionServer.h"

#include <httplib.h>
#include <json/writer.h>

#include <chrono>
#include <thread>

namespace devservice {

namespace {

// Two digits make one byte, e.g. "4a01" gives the bytes 0x4A and 0x01. An odd length, or a pair
// strtol does not consume whole, returns false, and bytes may then hold the pairs read so far.
bool fromHex(const std::string& hex, std::string* bytes)
{
    if (hex.size() % 2 != 0)
        return false;
    bytes->clear();
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const std::string pair = hex.substr(i, 2);
        char* end = nullptr;
        const long value = std::strtol(pair.c_str(), &end, 16);
        if (!end || *end != '\0')
            return false;
        bytes->push_back(static_cast<char>(value));
    }
    return true;
}

// A missing or non-text "phone" gives empty text, which the push log shows as "everyone".
std::string phoneOf(const Json::Value& request)
{
    const Json::Value& phone = request["phone"];
    return phone.isString() ? phone.asString() : std::string();
}

} // namespace

void ControlApi::install(httplib::Server& server, SessionServer& session, DevLog& log)
{
    server.Get("/control/session/state", [&session](const httplib::Request&, httplib::Response& response) {
        replyJson(response, session.state());
    });

    server.Get("/control/session/commands", [&session](const httplib::Request& request, httplib::Response& response) {
        std::uint64_t since = 0;
        // Text that does not start with digits reads as 0, the same as giving no "since".
        if (request.has_param("since"))
            since = std::strtoull(request.get_param_value("since").c_str(), nullptr, 10);
        Json::Value result(Json::objectValue);
        result["commands"] = session.commands(since);
        replyJson(response, result);
    });

    server.Post("/control/session/push",
                [&session, &log](const httplib::Request& request, httplib::Response& response) {
                    Json::Value in;
                    if (!readJsonBody(request, response, &in))
                        return;
                    // There is at least one round and no negative wait. For example,
                    // {"repeat":3,"intervalMs":100} sends three rounds with two 100 ms pauses, and
                    // the reply's "sent" adds up what each round's push returned.
                    const int repeat = std::max(1, in.get("repeat", 1).asInt());
                    const int intervalMs = std::max(0, in.get("intervalMs", 0).asInt());
                    Json::Value messages = in["messages"];
                    // Without a "messages" array the push carries a single empty object.
                    if (!messages.isArray()) {
                        messages = Json::Value(Json::arrayValue);
                        messages.append(Json::Value(Json::objectValue));
                    }
                    int sent = 0;
                    for (int i = 0; i < repeat; ++i) {
                        // The wait comes only between rounds, never before the first.
                        if (i > 0 && intervalMs > 0)
                            std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
                        sent += session.push(phoneOf(in), messages);
                    }
                    log.line("control push to " + (phoneOf(in).empty() ? std::string("everyone") : phoneOf(in)) + ": "
                             + std::to_string(sent) + " sent");
                    Json::Value result(Json::objectValue);
                    result["sent"] = sent;
                    replyJson(response, result);
                });

    server.Post("/control/session/send", [&session](const httplib::Request& request, httplib::Response& response) {
        Json::Value in;
        if (!readJsonBody(request, response, &in))
            return;
        std::string bytes = in["payload"].asString();
        // "hex", when present, replaces "payload"; on bad hex the reply is 400 and nothing is
        // sent.
        if (in.isMember("hex") && !fromHex(in["hex"].asString(), &bytes)) {
            Json::Value error(Json::objectValue);
            error["ok"] = false;
            error["error"] = "hex is not an even run of hexadecimal digits";
            replyJson(response, error, 400);
            return;
        }
        Json::Value result(Json::objectValue);
        // Framing defaults to on for "payload" and off for "hex", and an explicit "framed"
        // overrides either.
        result["sent"] = session.send(phoneOf(in), bytes, in.get("framed", !in.isMember("hex")).asBool());
        replyJson(response, result);
    });

    server.Post("/control/session/displace", [&session](const httplib::Request& request, httplib::Response& response) {
        Json::Value in;
        if (!readJsonBody(request, response, &in))
            return;
        Json::Value result(Json::objectValue);
        result["sent"] = session.displace(phoneOf(in));
        replyJson(response, result);
    });

    server.Post("/control/session/refuse-next",
                [&session](const httplib::Request& request, httplib::Response& response) {
                    Json::Value in;
                    if (!readJsonBody(request, response, &in))
                        return;
                    // The count defaults to 1. "whenOnline" is set only when the body names it, so
                    // otherwise the earlier setting stays.
                    session.refuseNextLogins(in.get("count", 1).asInt());
                    if (in.isMember("whenOnline"))
                        session.setRefuseWhenOnline(in["whenOnline"].asBool());
                    replyJson(response, Json::Value(Json::objectValue));
                });

    server.Post("/control/session/next-login",
                [&session](const httplib::Request& request, httplib::Response& response) {
                    Json::Value in;
                    if (!readJsonBody(request, response, &in))
                        return;
                    std::vector<std::string> payloads;
                    // Strings go as they are and other JSON values as their compact JSON text;
                    // when "append" is missing, the list passed on is empty.
                    for (const Json::Value& payload : in["append"])
                        payloads.push_back(payload.isString() ? payload.asString() : Json::FastWriter().write(payload));
                    session.appendToNextLoginAnswer(std::move(payloads));
                    replyJson(response, Json::Value(Json::objectValue));
                });

    server.Post("/control/session/drop", [&session](const httplib::Request&, httplib::Response& response) {
        Json::Value result(Json::objectValue);
        result["dropped"] = session.dropAll();
        replyJson(response, result);
    });

    server.Post("/control/session/listen", [&session](const httplib::Request& request, httplib::Response& response) {
        Json::Value in;
        if (!readJsonBody(request, response, &in))
            return;
        // "open" defaults to true. "ok" is what setListening returned, and "listening" is read
        // after that call.
        const bool open = in.get("open", true).asBool();
        Json::Value result(Json::objectValue);
        result["ok"] = session.setListening(open);
        result["listening"] = session.listening();
        replyJson(response, result);
    });

    server.Post("/control/session/stall", [&session](const httplib::Request& request, httplib::Response& response) {
        Json::Value in;
        if (!readJsonBody(request, response, &in))
            return;
        // A body without "stall" turns the stall on, and {"stall":false} ends it.
        session.setStall(in.get("stall", true).asBool());
        replyJson(response, Json::Value(Json::objectValue));
    });

    server.Post("/control/session/update", [&session](const httplib::Request& request, httplib::Response& response) {
        Json::Value in;
        if (!readJsonBody(request, response, &in))
            return;
        // The whole body goes to the session as it is.
        session.changeUpdateAnswer(in);
        replyJson(response, Json::Value(Json::objectValue));
    });
}

} // namespace devservice

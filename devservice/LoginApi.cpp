/*
 * Serves the demo login endpoint and a control endpoint that adjusts what a login returns.
 * /api/login rereads the users file on every request, matches account and password, and answers
 * with the user reshaped for the shell, whether that phone already has a logged-in session on the
 * session server, and the current login options. The options sit in one process-wide object under
 * a mutex, so a change made through /control/login/options applies to every later login.
 */
#include "devservice/LoginApi.h"

#include "devservice/DevLog.h"
#include "devservice/SessionServer.h"
#include "platform/JsonReader.h"

#include <httplib.h>
#include <json/json.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

namespace devservice {

namespace {

bool parseJson(const std::string& text, Json::Value* out)
{
    return platform::JsonReader::parse(text, out);
}

std::string write(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

// Read on each call, so edits to the file take effect without a restart; a missing or malformed
// file, or one without a "users" array, gives an empty list, and then every login is refused.
Json::Value loadUsers(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    Json::Value root;
    if (!parseJson(text.str(), &root) || !root.isObject() || !root["users"].isArray())
        return Json::Value(Json::arrayValue);
    return root["users"];
}

bool isOnline(const SessionServer& session, const std::string& phone)
{
    // Fetches the session server's whole state and scans it; a session counts only when it is
    // logged in and its loginId equals the phone.
    const Json::Value state = session.state();
    for (const Json::Value& s : state["sessions"]) {
        if (s["loggedIn"].asBool() && s["loginId"].asString() == phone)
            return true;
    }
    return false;
}

// The user info in the shape the shell reads.
Json::Value userInfo(const Json::Value& user, const std::string& origin)
{
    Json::Value data(Json::objectValue);
    data["Id"] = user["id"].asString();
    data["Phone"] = user["phone"].asString();
    const std::string head = user["headImageUrl"].asString();
    data["HeadImageUrl"] = head.rfind('/', 0) == 0 ? origin + head : head;
    // Copied as a JSON value, so it keeps whatever type the users file gives it.
    data["Coins"] = user["coins"];
    data["Password"] = user["password"].asString();
    data["VipLevel"] = user["vipLevel"].asInt();
    Json::Value classes(Json::arrayValue);
    for (const Json::Value& c : user["classes"]) {
        Json::Value entry(Json::objectValue);
        entry["Id"] = c["id"].asInt();
        entry["HasJoined"] = c["joined"].asBool();
        classes.append(entry);
    }
    data["ClassInfo"] = classes;
    Json::Value info(Json::objectValue);
    info["userInfo"]["Data"] = data;
    // A user without a messages array gets an empty list.
    info["msgList"] = user["messages"].isArray() ? user["messages"] : Json::Value(Json::arrayValue);
    // Links of the rights: a path of this service becomes a full address, as the head image's.
    Json::Value rights(Json::arrayValue);
    // Each right is taken by value, so rewriting LinkUrl leaves the loaded user untouched.
    for (Json::Value right : user["userRights"]) {
        const std::string link = right["LinkUrl"].asString();
        if (link.rfind('/', 0) == 0)
            right["LinkUrl"] = origin + link;
        rights.append(right);
    }
    info["userRight"] = rights;
    return info;
}

// What the login page hands the shell besides the user: the page to show first and whether a
// page may be left before its first load. Tests change them with /control/login/options.
struct LoginOptions
{
    std::mutex mutex;
    int startPage = 1;
    bool waitForLoad = true;
};

LoginOptions& loginOptions()
{
    // A function-local static is initialised once, on first use, even when two threads arrive
    // together; both handlers share it.
    static LoginOptions options;
    return options;
}

} // namespace

void LoginApi::install(httplib::Server& server, const std::string& usersPath, SessionServer& session, DevLog& log)
{
    // usersPath is copied into the handler, while session and log are captured by reference and
    // have to outlive the server's handlers.
    server.Post("/api/login", [usersPath, &session, &log](const httplib::Request& req, httplib::Response& res) {
        Json::Value body;
        Json::Value answer(Json::objectValue);
        if (!parseJson(req.body, &body) || !body.isObject()) {
            res.status = 400;
            answer["ok"] = false;
            answer["message"] = "请求格式错误";
            res.set_content(write(answer), "application/json; charset=utf-8");
            return;
        }
        const std::string account = body["account"].asString();
        const std::string password = body["password"].asString();
        const Json::Value users = loadUsers(usersPath);
        // The first user whose phone matches decides: a wrong password breaks out to the refusal,
        // so a later entry with the same phone is never tried, and an unknown account gets the
        // same refusal.
        for (const Json::Value& user : users) {
            if (user["phone"].asString() != account)
                continue;
            if (user["password"].asString() != password)
                break;
            // Built from the Host header, so links point back at whichever address the client
            // used, including a second origin.
            const std::string origin = "http://" + req.get_header_value("Host");
            answer["ok"] = true;
            // Reflects the sessions as they stand before this login completes.
            answer["online"] = isOnline(session, account);
            {
                LoginOptions& options = loginOptions();
                std::lock_guard<std::mutex> lock(options.mutex);
                answer["startPage"] = options.startPage;
                answer["waitForLoad"] = options.waitForLoad;
            }
            answer["userInfo"] = userInfo(user, origin);
            log.line("login-api " + account + " ok online=" + (answer["online"].asBool() ? "1" : "0"));
            res.set_content(write(answer), "application/json; charset=utf-8");
            return;
        }
        log.line("login-api " + account + " refused");
        answer["ok"] = false;
        answer["message"] = "手机号或密码错误";
        res.set_content(write(answer), "application/json; charset=utf-8");
    });
    server.Post("/control/login/options", [&log](const httplib::Request& req, httplib::Response& res) {
        Json::Value body;
        Json::Value answer(Json::objectValue);
        if (!parseJson(req.body, &body) || !body.isObject()) {
            res.status = 400;
            answer["ok"] = false;
            res.set_content(write(answer), "application/json; charset=utf-8");
            return;
        }
        LoginOptions& options = loginOptions();
        std::lock_guard<std::mutex> lock(options.mutex);
        // Only members of the right type change anything; the answer echoes the resulting values,
        // so posting {} just reads them.
        if (body["startPage"].isInt())
            options.startPage = body["startPage"].asInt();
        if (body["waitForLoad"].isBool())
            options.waitForLoad = body["waitForLoad"].asBool();
        answer["ok"] = true;
        answer["startPage"] = options.startPage;
        answer["waitForLoad"] = options.waitForLoad;
        log.line("login-options startPage=" + std::to_string(options.startPage)
                 + " waitForLoad=" + (options.waitForLoad ? "1" : "0"));
        res.set_content(write(answer), "application/json; charset=utf-8");
    });
}

} // namespace devservice

/*
 * Serves the demo catalogue file and the demo user centre. The users file is read afresh on each
 * request and never written. baseUser picks the file's user, and user() lays this run's coin
 * changes and new orders over it; both are kept in maps under one mutex. The coins and orders
 * routes go through readUserRequest, so they act on the same user that GET /api/user shows for
 * that phone.
 */
#include "devservice/DemoApi.h"

#include "devservice/DevLog.h"
#include "devservice/JsonReply.h"
#include "platform/JsonReader.h"

#include <httplib.h>
#include <json/reader.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>

namespace devservice {

namespace {

// A missing or unreadable file gives empty text, which the catalogue route answers with 404.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Today as "2026-12-01" and, with compact, "20261201".
std::string today(bool compact)
{
    // localtime_r gives the local calendar day, and 32 bytes fit both formats.
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char buffer[32];
    if (compact)
        std::strftime(buffer, sizeof buffer, "%Y%m%d", &local);
    else
        std::strftime(buffer, sizeof buffer, "%Y-%m-%d", &local);
    return buffer;
}

} // namespace

DemoApi::DemoApi(std::string cataloguePath, std::string usersPath, DevLog& log)
    : m_cataloguePath(std::move(cataloguePath))
    , m_usersPath(std::move(usersPath))
    , m_log(log)
{
}

Json::Value DemoApi::baseUser(const std::string& phone) const
{
    Json::Value root;
    // An unparsable file, or one without a non-empty "users" array, gives null, which callers
    // treat as no user.
    if (!platform::JsonReader::parse(readFile(m_usersPath), &root) || !root["users"].isArray() || root["users"].empty())
        return Json::Value(Json::nullValue);
    for (const Json::Value& user : root["users"]) {
        if (user["phone"].asString() == phone)
            return user;
    }
    // A phone that matches no user, an empty one included, falls back to the first user.
    return root["users"][0];
}

Json::Value DemoApi::user(const std::string& phone)
{
    const Json::Value base = baseUser(phone);
    if (base.isNull())
        return base;
    Json::Value out(Json::objectValue);
    // Changes are keyed by the user found, not the phone asked for, so an unknown phone's spends
    // land on the first user.
    const std::string key = base["phone"].asString();
    out["phone"] = key;
    out["vipLevel"] = base["vipLevel"].asInt();
    std::lock_guard<std::mutex> lock(m_mutex);
    // The balance is the file's coins plus this run's summed deltas: 100 in the file after a spend
    // of 30 reads 70.
    out["coins"] = Json::Int64(base["coins"].asInt64() + m_coinChanges[key]);
    Json::Value orders(Json::arrayValue);
    const auto added = m_newOrders.find(key);
    if (added != m_newOrders.end()) {
        // New orders are stored oldest first and listed in reverse, so the newest comes first,
        // ahead of the file's orders.
        for (auto it = added->second.rbegin(); it != added->second.rend(); ++it)
            orders.append(*it);
    }
    for (const Json::Value& order : base["orders"])
        orders.append(order);
    out["orders"] = orders;
    return out;
}

bool DemoApi::readUserRequest(const httplib::Request& request, httplib::Response& response, const char* member,
                              bool (Json::Value::*isRightType)() const, Json::Value* in, Json::Value* found)
{
    if (!readJsonBody(request, response, in))
        return false;
    *found = user((*in)["phone"].isString() ? (*in)["phone"].asString() : std::string());
    // found is null only when the users file is unusable. Otherwise the check is the member's
    // type, called through the member-function pointer, e.g. Json::Value::isInt64 for "delta".
    if (found->isNull() || !((*in)[member].*isRightType)()) {
        Json::Value error(Json::objectValue);
        error["message"] = "请求格式错误";
        replyJson(response, error, 400);
        return false;
    }
    return true;
}

void DemoApi::install(httplib::Server& server)
{
    server.Get("/demo-catalogue", [this](const httplib::Request&, httplib::Response& response) {
        const std::string text = readFile(m_cataloguePath);
        if (text.empty()) {
            Json::Value error(Json::objectValue);
            error["error"] = "no catalogue at " + m_cataloguePath;
            replyJson(response, error, 404);
            return;
        }
        response.set_header("Cache-Control", "no-store");
        response.set_content(text, "application/json; charset=utf-8");
    });

    server.Get("/api/user", [this](const httplib::Request& request, httplib::Response& response) {
        const Json::Value found = user(request.get_param_value("phone"));
        Json::Value out(Json::objectValue);
        if (found.isNull()) {
            out["message"] = "没有演示用户";
            replyJson(response, out, 404);
            return;
        }
        out["user"] = found;
        replyJson(response, out);
    });

    server.Post("/api/user/coins", [this](const httplib::Request& request, httplib::Response& response) {
        Json::Value in;
        Json::Value found;
        if (!readUserRequest(request, response, "delta", &Json::Value::isInt64, &in, &found))
            return;
        const std::string phone = found["phone"].asString();
        const std::int64_t delta = in["delta"].asInt64();
        // The file's balance is read outside the lock; only the stored change is read and updated
        // under it.
        const std::int64_t base = baseUser(phone)["coins"].asInt64();
        std::int64_t coins = 0;
        {
            // The balance is checked and changed in one step, so two spends at once cannot
            // both pass the check.
            std::lock_guard<std::mutex> lock(m_mutex);
            // With 100 in the file, 30 already spent and a delta of -80, coins is -10. Nothing is
            // stored, and the reply gives 70, the balance before this request.
            coins = base + m_coinChanges[phone] + delta;
            if (coins >= 0)
                m_coinChanges[phone] += delta;
        }
        Json::Value out(Json::objectValue);
        if (coins < 0) {
            out["ok"] = false;
            out["message"] = "金币不足";
            out["coins"] = Json::Int64(coins - delta);
            replyJson(response, out);
            return;
        }
        m_log.line("demo coins " + phone + " " + std::to_string(delta) + " -> " + std::to_string(coins));
        out["coins"] = Json::Int64(coins);
        replyJson(response, out);
    });

    server.Post("/api/user/orders", [this](const httplib::Request& request, httplib::Response& response) {
        Json::Value in;
        Json::Value found;
        if (!readUserRequest(request, response, "item", &Json::Value::isString, &in, &found))
            return;
        Json::Value order(Json::objectValue);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            char number[16];
            // The counter is shared by all users for the whole run, so the run's third order ends
            // in "9003". Past 999 the number just gets more digits.
            std::snprintf(number, sizeof number, "%03d", ++m_orderCount);
            order["no"] = "KV" + today(true) + "9" + number;
            order["item"] = in["item"].asString();
            // A missing or non-text amount is stored as empty text.
            order["amount"] = in["amount"].isString() ? in["amount"].asString() : std::string();
            order["status"] = "已支付";
            order["date"] = today(false);
            // The order is filed under the found user's phone, which is the key user() reads.
            m_newOrders[found["phone"].asString()].push_back(order);
        }
        m_log.line("demo order " + order["no"].asString() + " " + found["phone"].asString());
        Json::Value out(Json::objectValue);
        out["order"] = order;
        replyJson(response, out);
    });
}

} // namespace devservice

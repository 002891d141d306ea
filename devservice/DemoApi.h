#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <json/value.h>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace devservice {

class DevLog;

// The demo data behind the service's pages: the software catalogue and the user centre.
//   GET  /demo-catalogue                      -> the catalogue file as it is: {"apps": [{"Id", "Name",
//                                                "ExeFileName", "DownloadUrl", "VersionString", ...}]}
//   GET  /api/user?phone=P                    -> {"ok", "user": {"phone", "coins", "vipLevel", "orders"}}
//                                                (no or unknown phone: the first demo user)
//   POST /api/user/coins {"phone"?, "delta"}  -> {"ok", "coins"} or {"ok": false, "message"} when
//                                                the balance would drop below zero
//   POST /api/user/orders {"phone"?, "item", "amount"} -> {"ok", "order": {"no", "item", "amount",
//                                                "status", "date"}}
// Coin changes and new orders live in memory for the service's run.
class DemoApi
{
public:
    DemoApi(std::string cataloguePath, std::string usersPath, DevLog& log);
    DemoApi(const DemoApi&) = delete;
    DemoApi& operator=(const DemoApi&) = delete;

    void install(httplib::Server& server);

    // The demo user of that phone with this run's changes; the first user for an unknown one.
    Json::Value user(const std::string& phone);

private:
    Json::Value baseUser(const std::string& phone) const;
    // Reads a request's JSON body and its user (by "phone"), and checks `member`'s type; false
    // after answering 400 (or what the body reader answered) when any of it is wrong.
    bool readUserRequest(const httplib::Request& request, httplib::Response& response, const char* member,
                         bool (Json::Value::*isRightType)() const, Json::Value* in, Json::Value* found);

    std::string m_cataloguePath;
    std::string m_usersPath;
    DevLog& m_log;
    std::mutex m_mutex;
    std::map<std::string, std::int64_t> m_coinChanges;
    std::map<std::string, std::vector<Json::Value>> m_newOrders;
    int m_orderCount = 0;
};

} // namespace devservice

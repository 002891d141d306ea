// The dev service's page control, which the end-to-end tests stand on: refusal flags per page,
// the log of page calls, scripts that reach open pages over their event stream, and streams
// that end with the server. Runs the service in this process and talks to it over loopback,
// with the tests' PageControl client where it has the call.
#include "tests/support/PageControl.h"
#include "devservice/DevService.h"
#include "devservice/PageHub.h"
#include "tests/support/InProcessDevService.h"

#include <httplib.h>
#include <json/reader.h>
#include <json/writer.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace {

using devservice::PageHub;
using testsupport::PageCall;
using testsupport::PageControl;
using testsupport::PageFlags;

// Parses text as JSON without keeping comments. A parse failure is recorded as a test failure that
// shows the text, but whatever value the reader left is still returned, so the calling test goes
// on.
Json::Value parse(const std::string& text)
{
    Json::Value value;
    Json::Reader reader;
    EXPECT_TRUE(reader.parse(text, value, false)) << text;
    return value;
}

// Writes value as compact one-line JSON, with non-ASCII characters emitted as raw UTF-8 rather
// than escaped. It builds request bodies such as the page-open announcements.
std::string write(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value);
}

// Runs one dev service in this process, with its log in a temporary directory that lives as long
// as the object. Each test builds its own.
class Service
{
public:
    // The options callback runs while m_service is being initialised. m_dir is declared first and
    // so already exists, which means the log path points into a directory that is there.
    Service()
        : m_service(testsupport::startInProcessDevService([this](devservice::DevServiceOptions& options) {
            options.logPath = m_dir.path().toStdString() + "/service.log";
        }))
    {
    }

    // False when the service failed to start or its HTTP server is not running. Every test asserts
    // this first, because port() dereferences m_service.
    bool ok() const { return m_service && m_service->http().is_running(); }
    int port() const { return m_service->httpPort(); }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(port()); }
    devservice::DevService& service() { return *m_service; }

    // Each call opens a fresh loopback client on the service's port. The result is empty when the
    // request could not be made.
    httplib::Result post(const std::string& path, const std::string& body)
    {
        httplib::Client client("127.0.0.1", port());
        return client.Post(path.c_str(), body, "application/json");
    }
    // Answers the parsed body, or a null JSON value when the request failed. Lookups on a null
    // value yield null members, so the test's comparisons fail.
    Json::Value get(const std::string& path)
    {
        httplib::Client client("127.0.0.1", port());
        const auto answer = client.Get(path.c_str());
        return answer ? parse(answer->body) : Json::Value();
    }

private:
    // Declared before m_service, so it is built first and destroyed last; the service's log file
    // lives inside it.
    QTemporaryDir m_dir;
    std::unique_ptr<devservice::DevService> m_service;
};

// A client of /api/page-events on a thread of its own, collecting what the stream brings.
class StreamClient
{
public:
    // Get blocks for as long as the stream stays open, so the request is made on the thread. query
    // is copied into the lambda, so the caller's string may go away.
    StreamClient(int port, const std::string& query)
        : m_client("127.0.0.1", port)
        , m_thread([this, query] {
            httplib::Client& client = m_client;
            // A stream that brings nothing for 30 seconds ends the Get.
            client.set_read_timeout(30, 0);
            // Each chunk is appended under the lock and all waiters are woken. Returning false
            // once m_quit is set makes httplib abort the request.
            client.Get(("/api/page-events?" + query).c_str(), [this](const char* data, size_t n) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_text.append(data, n);
                m_changed.notify_all();
                return !m_quit.load();
            });
            // Reached however the request ended: the server closed the stream, the connection
            // failed or timed out, or the receiver aborted. It marks the end for waitForEnd.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_ended = true;
            m_changed.notify_all();
        })
    {
    }
    // m_quit is set first so the next chunk aborts the read. stop() breaks a read that is still
    // waiting for data. The join keeps the thread from outliving the members it uses.
    ~StreamClient()
    {
        m_quit = true;
        m_client.stop();
        m_thread.join();
    }

    // Waits until the stream has brought text containing what; answers whether it did.
    bool waitFor(const std::string& what, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        // The predicate is checked before any waiting, so text that arrived before the call
        // counts. The answer is the predicate's value when the wait ended, which is false after a
        // timeout.
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_text.find(what) != std::string::npos; });
    }
    bool waitForEnd(std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // True once the request on the thread has returned for any reason.
        return m_changed.wait_for(lock, timeout, [&] { return m_ended; });
    }
    // The data of every "run" event so far.
    std::vector<Json::Value> runs()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<Json::Value> out;
        const std::string marker = "event: run\ndata: ";
        // Each search restarts one character after the last hit. The JSON is the rest of that data
        // line: for "event: run\ndata: {\"id\":7}\n" it parses {"id":7}.
        for (auto at = m_text.find(marker); at != std::string::npos; at = m_text.find(marker, at + 1)) {
            const auto begin = at + marker.size();
            out.push_back(parse(m_text.substr(begin, m_text.find('\n', begin) - begin)));
        }
        return out;
    }
    // The stream's number from its "hello" event.
    std::uint64_t stream()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const std::string marker = "event: hello\ndata: ";
        // Answers 0 until a hello event has arrived; the tests assert a number above 0.
        const auto at = m_text.find(marker);
        if (at == std::string::npos)
            return 0;
        const auto begin = at + marker.size();
        return parse(m_text.substr(begin, m_text.find('\n', begin) - begin))["stream"].asUInt64();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_text;
    // Set by the thread after Get returned, and read under m_mutex by waitForEnd.
    bool m_ended = false;
    // Atomic because the destructor writes it while the receiver on the thread reads it without
    // the lock.
    std::atomic<bool> m_quit { false };
    httplib::Client m_client;
    // Declared last, so it starts only after every member its body touches has been built.
    std::thread m_thread;
};

TEST(PageNames, NameWithoutQueryStandsForEveryQuery)
{
    struct Row
    {
        const char* open;
        const char* name;
        bool matches;
    };
    // The rows pin down the rule. A leading slash on either side is ignored. A name without a
    // query matches the page with any query, while a name with a query needs the same query. The
    // path must match whole, so neither "Course/Index2" nor "Course" matches "Course/Index".
    const Row rows[] = {
        { "Course/Index", "Course/Index", true },
        { "/Course/Index", "Course/Index", true },
        { "Course/Index", "/Course/Index", true },
        { "UserCenter?tab=orders", "UserCenter", true },
        { "UserCenter?tab=orders", "UserCenter?tab=orders", true },
        { "UserCenter", "UserCenter?tab=orders", false },
        { "UserCenter?tab=vip", "UserCenter?tab=orders", false },
        { "Course/Index2", "Course/Index", false },
        { "Course/Detail?id=1", "Course/Index", false },
        { "Course", "Course/Index", false },
    };
    for (const Row& row : rows)
        EXPECT_EQ(PageHub::matches(row.open, row.name), row.matches) << row.open << " / " << row.name;
}

TEST(PageFlagsApi, FlagsAreKeptPerPageAndReadAsTheyAreNow)
{
    Service service;
    ASSERT_TRUE(service.ok());
    const PageControl control(service.baseUrl());

    struct Step
    {
        const char* set; // page whose flags are set; nullptr: clear all
        PageFlags flags;
        const char* read;
        PageFlags expected;
    };
    // Steps run in order against one service, so each read sees every earlier set. After the
    // second step sets Course/Index, the fourth reads Course/Index?from=popup and gets the same
    // flags. The seventh reads plain UserCenter and gets none of what UserCenter?tab=orders was
    // given. The nullptr steps clear every page's flags.
    const Step steps[] = {
        { "Service/Index", {}, "Course/Index", {} },
        { "Course/Index", { true, false, false }, "Course/Index", { true, false, false } },
        // Other pages keep theirs; the page with a query shares what its path has.
        { "Course/Index", { true, false, false }, "Service/Index", {} },
        { "Course/Index", { true, false, false }, "Course/Index?from=popup", { true, false, false } },
        { "/Course/Index", { false, true, true }, "Course/Index", { false, true, true } },
        // A page with a query can differ from its path.
        { "UserCenter?tab=orders", { true, true, false }, "UserCenter?tab=orders", { true, true, false } },
        { "UserCenter?tab=orders", { true, true, false }, "UserCenter", {} },
        { "UserCenter?tab=orders", { true, true, false }, "UserCenter?tab=vip", {} },
        { nullptr, {}, "UserCenter?tab=orders", {} },
        { nullptr, {}, "Course/Index", {} },
    };
    for (const Step& step : steps) {
        if (step.set)
            ASSERT_TRUE(control.setFlags(QString::fromUtf8(step.set), step.flags)) << step.set;
        else
            ASSERT_TRUE(control.clearFlags());
        // flags() answers nothing when the request failed, which stops the test with the page
        // named.
        const auto read = control.flags(QString::fromUtf8(step.read));
        ASSERT_TRUE(read) << step.read;
        EXPECT_EQ(read->refuseLeave, step.expected.refuseLeave) << step.read;
        EXPECT_EQ(read->refuseClose, step.expected.refuseClose) << step.read;
        EXPECT_EQ(read->refuseDevTools, step.expected.refuseDevTools) << step.read;
    }
}

TEST(PageFlagsApi, ChangesOnlyTheFlagsGivenAndRefusesBadBodies)
{
    Service service;
    ASSERT_TRUE(service.ok());
    // The pages' demo switches send one flag at a time.
    ASSERT_TRUE(service.post("/control/pages/flags", R"({"page":"Course/Index","refuseLeave":true})"));
    // This body names only refuseClose.
    const auto answer = service.post("/control/pages/flags", R"({"page":"Course/Index","refuseClose":true})");
    ASSERT_TRUE(answer);
    const Json::Value flags = parse(answer->body);
    // refuseLeave is still true after the second post, which shows a body leaves absent flags as
    // they were instead of resetting them.
    EXPECT_TRUE(flags["refuseLeave"].asBool());
    EXPECT_TRUE(flags["refuseClose"].asBool());
    EXPECT_FALSE(flags["refuseDevTools"].asBool());
    EXPECT_EQ(flags["page"].asString(), "Course/Index");

    // A body without a page, a body that is not JSON, and a JSON array instead of an object are
    // each answered with 400.
    for (const char* body : { R"({"refuseLeave":true})", "not json", R"(["Course/Index"])" }) {
        const auto bad = service.post("/control/pages/flags", body);
        ASSERT_TRUE(bad);
        EXPECT_EQ(bad->status, 400) << body;
    }
    // A query with an encoded "?" and "=" reaches the page name whole.
    EXPECT_EQ(service.get("/api/page-flags?page=UserCenter%3Ftab%3Dorders")["page"].asString(),
              "UserCenter?tab=orders");
}

TEST(PageLog, KeepsCallsInArrivalOrderUntilCleared)
{
    Service service;
    ASSERT_TRUE(service.ok());
    const PageControl control(service.baseUrl());
    // The calls cover string arguments with a percent sign and Chinese text, numeric arguments, no
    // arguments, a call with an answer, and pages with a leading slash and with a query.
    const char* calls[] = {
        R"({"page":"/RIRororiva/Index","call":"uploadsoft","args":["5","0% 0 k/s","等待下载中..."]})",
        R"({"page":"/Course/Index","call":"pmw.ToolbarTop_SelectIndexChanging","args":[2,3],"answer":false})",
        R"({"page":"/Service/Index","call":"showmain","args":[]})",
        R"({"page":"/UserCenter?tab=orders","call":"pmw.WebPage_Closed","args":[1]})",
        R"({"page":"/RIRororiva/Index","call":"uploadSuccess","args":["5"]})",
    };
    // Each call is posted and checked for 200 before the next, so the arrival order is the listed
    // order.
    for (const char* call : calls)
        ASSERT_EQ(service.post("/api/page-log", call)->status, 200) << call;

    const QList<PageCall> log = control.log();
    ASSERT_EQ(log.size(), 5);
    // text() renders a call as name(args): strings quoted, numbers bare, arguments joined by
    // commas without spaces.
    const QStringList texts { QStringLiteral("uploadsoft(\"5\",\"0% 0 k/s\",\"等待下载中...\")"),
                              QStringLiteral("pmw.ToolbarTop_SelectIndexChanging(2,3)"), QStringLiteral("showmain()"),
                              QStringLiteral("pmw.WebPage_Closed(1)"), QStringLiteral("uploadSuccess(\"5\")") };
    for (int i = 0; i < log.size(); ++i) {
        EXPECT_EQ(log[i].text(), texts[i]);
        if (i > 0) {
            EXPECT_GT(log[i].seq, log[i - 1].seq);
        }
    }
    // The stored page drops the leading slash but keeps the query.
    EXPECT_EQ(log[0].page, QStringLiteral("RIRororiva/Index"));
    EXPECT_EQ(log[3].page, QStringLiteral("UserCenter?tab=orders"));
    EXPECT_TRUE(log[1].answer.isBool());
    EXPECT_FALSE(log[1].answer.toBool());
    EXPECT_TRUE(log[2].answer.isUndefined()) << "a notification has no answer";

    // log(seq) answers the entries numbered after seq. With five entries, log[3] and log[4] come
    // after log[2], hence 2.
    EXPECT_EQ(control.log(log[2].seq).size(), 2);
    // "UserCenter" has no query, so it matches the call logged from UserCenter?tab=orders.
    const auto found = control.waitForCall(QStringLiteral("pmw.WebPage_Closed"), QStringLiteral("UserCenter"), 1000);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->seq, log[3].seq);
    // showmain was logged only from Service/Index, so a wait on Course/Index times out after 200
    // ms.
    EXPECT_FALSE(control.waitForCall(QStringLiteral("showmain"), QStringLiteral("Course/Index"), 200));

    ASSERT_TRUE(control.clearLog());
    EXPECT_TRUE(control.log().isEmpty());
    service.post("/api/page-log", R"({"page":"/Course/Index","call":"showmain","args":[]})");
    const QList<PageCall> after = control.log();
    ASSERT_EQ(after.size(), 1);
    EXPECT_GT(after[0].seq, log.last().seq) << "numbers go on after a clear, so older marks stay valid";

    // A body without "call" is refused.
    EXPECT_EQ(service.post("/api/page-log", R"({"page":"/Course/Index","args":[]})")->status, 400);
}

TEST(PageScripts, QueuedScriptReachesEveryOpenInstanceOfThePage)
{
    Service service;
    ASSERT_TRUE(service.ok());
    const PageControl control(service.baseUrl());

    // The page name is URL-encoded with its leading slash; the run events below still name it
    // Course/Index.
    StreamClient course(service.port(), "page=%2FCourse%2FIndex");
    ASSERT_TRUE(course.waitFor("event: hello"));
    // A shared worker's stream: its pages announce themselves.
    StreamClient hub(service.port(), "hub=1");
    ASSERT_TRUE(hub.waitFor("event: hello"));
    // The number from the hub's hello event; the page-open posts below tie their instances to this
    // stream.
    const std::uint64_t stream = hub.stream();
    ASSERT_GT(stream, 0u);
    // Announces instance a as UserCenter?tab=orders and instance b as UserCenter?tab=vip. Each
    // answer must report ok.
    for (const char* instance : { "a", "b" }) {
        Json::Value open(Json::objectValue);
        open["stream"] = Json::UInt64(stream);
        open["instance"] = instance;
        open["page"] = std::string("/UserCenter?tab=") + (instance[0] == 'a' ? "orders" : "vip");
        ASSERT_TRUE(parse(service.post("/api/page-open", write(open))->body)["ok"].asBool());
    }
    // The order of open pages is not part of the check, so the list is sorted before comparing.
    QStringList open = control.openPages();
    open.sort();
    EXPECT_EQ(open,
              (QStringList { QStringLiteral("Course/Index"), QStringLiteral("UserCenter?tab=orders"),
                             QStringLiteral("UserCenter?tab=vip") }));

    // Quotes, line breaks and Chinese text arrive as they were sent.
    const QString script = QStringLiteral("pm.CheckOnLine(\"e30=\");\nshowToast('切换到课程')");
    int delivered = 0;
    // A timeout of 0 means run does not wait for the page. delivered receives the number of open
    // instances the script was sent to.
    const qint64 id = control.run(QStringLiteral("Course/Index"), script, 0, &delivered);
    EXPECT_GT(id, 0);
    EXPECT_EQ(delivered, 1);
    ASSERT_TRUE(course.waitFor("event: run"));
    ASSERT_EQ(course.runs().size(), 1u);
    EXPECT_EQ(course.runs()[0]["script"].asString(), script.toStdString());
    EXPECT_EQ(course.runs()[0]["id"].asInt64(), id);
    EXPECT_EQ(course.runs()[0]["page"].asString(), "Course/Index");

    // A name without a query reaches both hub instances, and each run event names its instance.
    // Both waits search the whole text, so the arrival order does not matter.
    control.run(QStringLiteral("UserCenter"), QStringLiteral("pm.ChangePage(1)"), 0, &delivered);
    EXPECT_EQ(delivered, 2);
    ASSERT_TRUE(hub.waitFor("\"instance\":\"b\""));
    ASSERT_TRUE(hub.waitFor("\"instance\":\"a\""));
    // With a query, only instance b matches.
    control.run(QStringLiteral("UserCenter?tab=vip"), QStringLiteral("pm.ChangePage(2)"), 0, &delivered);
    EXPECT_EQ(delivered, 1);

    // A closed instance gets nothing; a page that is not open makes the run fail.
    service.post("/api/page-close", R"({"instance":"b"})");
    // After b's close, only a is left under UserCenter.
    control.run(QStringLiteral("UserCenter"), QStringLiteral("pm.ChangePage(3)"), 0, &delivered);
    EXPECT_EQ(delivered, 1);
    // Nothing is open as Service/Index, so run answers 0 and delivers to nobody.
    EXPECT_EQ(control.run(QStringLiteral("Service/Index"), QStringLiteral("1"), 0, &delivered), 0);
    EXPECT_EQ(delivered, 0);
    // Course/Index was named only by the first run, so its stream still holds one run event.
    EXPECT_EQ(course.runs().size(), 1u);
    ASSERT_TRUE(hub.waitFor("pm.ChangePage(3)"));
    // The hub received ChangePage(1) twice, then ChangePage(2) and ChangePage(3) once each: four
    // run events.
    EXPECT_EQ(hub.runs().size(), 4u);

    // The page reports what the script gave.
    ASSERT_EQ(service
                  .post("/api/page-run-result",
                        R"({"id":)" + std::to_string(id) + R"(,"page":"/Course/Index","ok":false,"error":"boom"})")
                  ->status,
              200);
    // The result posted for the first script's id is read back by that id. It carries ok false,
    // the error text, and the page name without its slash.
    const auto result = control.waitForRun(id, 1000);
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->ok);
    EXPECT_EQ(result->error, QStringLiteral("boom"));
    EXPECT_EQ(result->page, QStringLiteral("Course/Index"));
}

TEST(PageScripts, RunWaitsForThePageToOpen)
{
    Service service;
    ASSERT_TRUE(service.ok());
    const PageControl control(service.baseUrl());
    std::unique_ptr<StreamClient> late;
    // Opens Messages 300 ms after the run below has begun waiting for it.
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        late = std::make_unique<StreamClient>(service.port(), "page=Messages");
    });
    int delivered = 0;
    // With a 10 s timeout, run holds until the late stream opens Messages, then delivers to it.
    EXPECT_GT(control.run(QStringLiteral("Messages"), QStringLiteral("showmain()"), 10000, &delivered), 0);
    EXPECT_EQ(delivered, 1);
    // late is assigned on the opener thread; joining first makes that assignment visible here.
    opener.join();
    EXPECT_TRUE(late->waitFor("showmain()"));
}

TEST(PageScripts, StreamsEndWhenTheServerStops)
{
    Service service;
    ASSERT_TRUE(service.ok());
    StreamClient first(service.port(), "page=Course/Index");
    StreamClient second(service.port(), "hub=1");
    ASSERT_TRUE(first.waitFor("event: hello"));
    ASSERT_TRUE(second.waitFor("event: hello"));

    // Times only stopBackground, which must return within 3 s although two streams are open. After
    // that, each client must see its request end.
    const auto start = std::chrono::steady_clock::now();
    service.service().stopBackground();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(3)) << "the open streams held the server's threads";
    EXPECT_TRUE(first.waitForEnd(std::chrono::seconds(3)));
    EXPECT_TRUE(second.waitForEnd(std::chrono::seconds(3)));
}

TEST(PageScripts, StreamClientThatLeavesIsForgotten)
{
    Service service;
    ASSERT_TRUE(service.ok());
    {
        StreamClient gone(service.port(), "page=Course/Index");
        ASSERT_TRUE(gone.waitFor("event: hello"));
    }
    // The heartbeats find the closed connection within seconds: a client that was killed must
    // not leave a page behind that seems open to the next test.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(6);
    // Polls every 100 ms, for up to 6 s, until the service lists no open instance.
    while (!service.service().pages().openInstances().empty() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(service.service().pages().openInstances().empty());
}

TEST(DemoData, CatalogueHasTheAppsThePageNeeds)
{
    Service service;
    ASSERT_TRUE(service.ok());
    const Json::Value catalogue = service.get("/demo-catalogue");
    const Json::Value& apps = catalogue["apps"];
    ASSERT_TRUE(apps.isArray());
    ASSERT_GE(apps.size(), 5u);
    std::set<std::string> ids;
    // Apps may share an archive; the local copy is named after the app, so names must differ.
    std::set<std::string> names;
    for (const Json::Value& app : apps) {
        for (const char* member :
             { "Id", "Name", "ExeFileName", "DownloadUrl", "VersionString", "Description", "Size" }) {
            EXPECT_TRUE(app[member].isString() && !app[member].asString().empty()) << member << " of " << app;
        }
        const std::string url = app["DownloadUrl"].asString();
        // rfind from position 0 can only match at the start, so this checks that the URL begins
        // with /files/apps/.
        EXPECT_EQ(url.rfind("/files/apps/", 0), 0u) << url;
        EXPECT_EQ(url.substr(url.size() - 4), ".rar") << url;
        // The version is the download's resume key: at most 9 bytes.
        EXPECT_LE(app["VersionString"].asString().size(), 9u);
        EXPECT_EQ(app["ExeFileName"].asString().find(".exe"), std::string::npos) << "named without .exe";
        // insert's second member is false for a value already in the set, so a repeated Id or Name
        // fails here.
        EXPECT_TRUE(ids.insert(app["Id"].asString()).second) << "Id twice: " << app["Id"];
        EXPECT_TRUE(names.insert(app["Name"].asString()).second) << "Name twice: " << app["Name"];
    }
    // Answers a copy of the first app with that Id, or a null value whose strings read empty when
    // no app has it.
    const auto byId = [&](const std::string& id) {
        for (const Json::Value& app : apps) {
            if (app["Id"].asString() == id)
                return app;
        }
        return Json::Value();
    };
    EXPECT_EQ(byId("5")["VersionString"].asString(), "1.2");
    EXPECT_EQ(byId("26")["Name"].asString(), "微软.NET4.0安装程序");
}

TEST(DemoData, CoinsNeverDropBelowZero)
{
    Service service;
    ASSERT_TRUE(service.ok());
    // The balance is read as it is now rather than assumed.
    const Json::Value before = service.get("/api/user?phone=13800000002")["user"];
    ASSERT_EQ(before["phone"].asString(), "13800000002");
    const std::int64_t coins = before["coins"].asInt64();

    Json::Value spent = parse(service.post("/api/user/coins", R"({"phone":"13800000002","delta":-5})")->body);
    EXPECT_TRUE(spent["ok"].asBool());
    EXPECT_EQ(spent["coins"].asInt64(), coins - 5);
    // The second delta is minus the starting balance. A user who started with 100 coins has 95
    // after spending 5, and taking 100 would leave -5. So it is refused and 95 remains.
    const Json::Value refused = parse(
        service.post("/api/user/coins", R"({"phone":"13800000002","delta":)" + std::to_string(-coins) + "}")->body);
    EXPECT_FALSE(refused["ok"].asBool());
    EXPECT_EQ(service.get("/api/user?phone=13800000002")["user"]["coins"].asInt64(), coins - 5);
    // Another user's balance is their own.
    EXPECT_NE(service.get("/api/user?phone=13800000001")["user"]["coins"].asInt64(), coins - 5);
}

TEST(DemoPages, EveryPageLoadsTheSharedFilesAndNothingFromOutside)
{
    Service service;
    ASSERT_TRUE(service.ok());
    httplib::Client client("127.0.0.1", service.port());
    // Each page must name the shared stylesheet and demo script. It must hold no absolute or
    // protocol-relative address in src, href or url(), and no @import.
    for (const char* page : { "/RIRororiva/Index", "/Course/Index", "/Service/Index", "/UserCenter",
                              "/UserCenter?tab=orders", "/GoldExchange/Index", "/Messages", "/Announcement/Index",
                              "/Account/Set", "/Pay/Index?item=vip", "/Course/Detail?id=1", "/Dialog/Confirm" }) {
        const auto answer = client.Get(page);
        ASSERT_TRUE(answer) << page;
        EXPECT_EQ(answer->status, 200) << page;
        const std::string& html = answer->body;
        EXPECT_NE(html.find("/static/kavren.css"), std::string::npos) << page;
        EXPECT_NE(html.find("/static/kavren-demo.js"), std::string::npos) << page;
        for (const char* outside : { "src=\"http", "href=\"http", "src=\"//", "href=\"//", "url(http", "@import" })
            EXPECT_EQ(html.find(outside), std::string::npos) << page << " uses " << outside;
    }
    for (const char* file :
         { "/static/kavren.css", "/static/kavren-demo.js", "/static/kavren-hub.js", "/static/kavren-data.js" }) {
        const auto answer = client.Get(file);
        ASSERT_TRUE(answer) << file;
        EXPECT_EQ(answer->status, 200) << file;
        EXPECT_EQ(answer->body.find("http://"), std::string::npos) << file;
        EXPECT_EQ(answer->body.find("https://"), std::string::npos) << file;
    }
}

} // namespace

#pragma once

#include <json/value.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace httplib {
class Server;
}

namespace devservice {

class DevLog;

// What the end-to-end tests and the demo make the service's pages do, and the record of what
// the client asked of them.
//
// A page is named by its path and query without the leading slash ("Course/Index",
// "UserCenter?tab=orders"). A name without a query stands for the page with any query.
//
// Flags make a page refuse: its question hooks read them at the moment the client asks.
// Scripts are queued for every open instance of a page and reach it over an event stream. The
// pages of one browser profile share one stream through a shared worker, since a browser keeps
// at most six connections to one host and a stream holds one for good. The log holds every page
// function the client called, in arrival order.
//
// Routes (answers are JSON objects with "ok"; a body that is not JSON gets 400):
//   POST   /control/pages/flags {"page", "refuseLeave"?, "refuseClose"?, "refuseDevTools"?}
//                                  -> {"ok", "page", "refuseLeave", "refuseClose", "refuseDevTools"}
//   DELETE /control/pages/flags    -> {"ok"} (every page back to no refusal)
//   GET    /api/page-flags?page=P  -> {"ok", "page", "refuseLeave", "refuseClose", "refuseDevTools"}
//   POST   /control/pages/run {"page", "script", "waitMs"?}
//                                  -> {"ok": delivered > 0, "id", "delivered"}
//   GET    /control/pages/open     -> {"ok", "instances": [{"instance", "page", "stream"}]}
//   GET    /control/pages/runs?since=ID -> {"ok", "runs": [{"id", "page", "instance", "ok", "result"|"error"}]}
//   GET    /control/pages/log?since=SEQ -> {"ok", "entries": [{"seq", "page", "call", "args", "answer"?}]}
//   DELETE /control/pages/log      -> {"ok", "cleared"}
// The pages' side:
//   GET    /api/page-events?page=P (one page) or ?hub=1 (a shared worker): text/event-stream with
//          "hello" {"stream", "instance"?}, then "run" {"id", "instance", "page", "script"}
//   POST   /api/page-open {"stream", "instance", "page"}, POST /api/page-close {"instance"}
//   POST   /api/page-log {"page", "call", "args", "answer"?} -> {"ok", "seq"}
//   POST   /api/page-run-result {"id", "instance", "page", "ok", "result"|"error"}
class PageHub
{
public:
    struct Flags
    {
        bool refuseLeave = false;
        bool refuseClose = false;
        bool refuseDevTools = false;
    };

    explicit PageHub(DevLog& log);
    PageHub(const PageHub&) = delete;
    PageHub& operator=(const PageHub&) = delete;

    void install(httplib::Server& server);
    // Ends every event stream within a fraction of a second and refuses new ones. Only sets a
    // flag, so a signal handler may call it.
    void stop();

    // "/Course/Index" -> "Course/Index".
    static std::string normalise(const std::string& page);
    // Whether an open page (path and query) is one that the name stands for.
    static bool matches(const std::string& openPage, const std::string& name);

    Flags flags(const std::string& page) const;
    // Changes the members present in changes; answers the page's flags afterwards.
    Flags setFlags(const std::string& page, const Json::Value& changes);
    void clearFlags();

    // Queues the script for every open instance of the page, waiting up to waitMs for one to
    // open; answers the script's id and how many instances it went to.
    std::uint64_t run(const std::string& page, const std::string& script, int waitMs, int* delivered);
    Json::Value openInstances() const;
    void addRunResult(const Json::Value& result);
    Json::Value runResults(std::uint64_t since) const;

    // Stores a call with the next sequence number, which it answers.
    std::uint64_t addCall(const Json::Value& call);
    Json::Value calls(std::uint64_t since) const;
    std::size_t clearCalls();

    // Event streams. openStream answers 0 when stopped or when too many streams are open.
    // A stream opened for a page has one instance of it, named "s" + the stream's number.
    std::uint64_t openStream(const std::string& page);
    // Waits up to wait for the stream's next text; false once the stream is over.
    bool nextChunk(std::uint64_t stream, std::string* chunk, std::chrono::milliseconds wait);
    void closeStream(std::uint64_t stream);
    bool openInstance(std::uint64_t stream, const std::string& instance, const std::string& page);
    void closeInstance(const std::string& instance);

private:
    struct Stream
    {
        std::deque<std::string> pending;
        std::chrono::steady_clock::time_point lastWrite;
    };
    struct Instance
    {
        std::string page;
        std::uint64_t stream = 0;
    };

    const Flags* findFlags(const std::string& page) const;

    DevLog& m_log;
    std::atomic<bool> m_stopping { false };
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<std::string, Flags> m_flags;
    std::map<std::uint64_t, Stream> m_streams;
    std::map<std::string, Instance> m_instances;
    std::uint64_t m_nextStream = 1;
    std::uint64_t m_nextRun = 1;
    std::deque<Json::Value> m_runs;
    std::deque<Json::Value> m_calls;
    std::uint64_t m_nextSeq = 1;
};

} // namespace devservice

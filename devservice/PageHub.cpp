/*
 * Keeps per-page refusal flags, routes scripts to open pages over server-sent event streams, and
 * records the calls and run results that pages post back, all behind one mutex. Flags live in a
 * map keyed by normalised page name; a lookup tries the exact name first, then the path alone. run
 * appends a "run" event to the pending queue of each stream that holds a matching instance. Each
 * stream's server thread drains that queue through nextChunk, and the condition variable m_changed
 * wakes both those threads and a run that is waiting for a page to open. Calls and results sit in
 * capped deques that readers page through with a since number.
 */
#include "devservice/PageHub.h"

#include "devservice/DevLog.h"
#include "devservice/JsonReply.h"

#include <httplib.h>
#include <json/writer.h>

#include <algorithm>

namespace devservice {

namespace {

// A stream holds one server thread; the pages of a browser need one, a test a few.
constexpr std::size_t kMaxStreams = 32;
// Caps on the call log and the run results: once a deque grows past its cap, the oldest entries
// are dropped first.
constexpr std::size_t kMaxCalls = 5000;
constexpr std::size_t kMaxRuns = 1000;
// Longest time a run request may hold its server thread while waiting for a matching page to open;
// a larger waitMs is clamped to this value.
constexpr int kMaxWaitMs = 30000;
// A comment line every second finds clients that went away: the second write after the peer
// closed fails, so a page that is gone stops counting as open within about two seconds.
constexpr auto kHeartbeat = std::chrono::seconds(1);
// How long a stream's thread waits for news before it looks at the stop flag again.
constexpr auto kStreamPoll = std::chrono::milliseconds(200);

std::string compact(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value);
}

// Builds one server-sent event: a line naming the event, one data line, and the blank line that
// ends the event for the browser.
std::string event(const char* name, const Json::Value& data)
{
    // The compact writer escapes line breaks, so the data is one "data:" line.
    return std::string("event: ") + name + "\ndata: " + compact(data) + "\n\n";
}

// The set and get flags routes answer in this same shape, so a page reads back exactly the fields
// a test wrote.
Json::Value flagsJson(const std::string& page, const PageHub::Flags& flags)
{
    Json::Value out(Json::objectValue);
    out["page"] = page;
    out["refuseLeave"] = flags.refuseLeave;
    out["refuseClose"] = flags.refuseClose;
    out["refuseDevTools"] = flags.refuseDevTools;
    return out;
}

// A missing member reads as null, so it becomes the empty string, as do numbers and objects;
// callers treat the empty string as absent.
std::string text(const Json::Value& value)
{
    return value.isString() ? value.asString() : std::string();
}

// Returns, in stored order, the entries whose key is above after. Numbering starts at 1, so after
// 0 returns every numbered entry.
Json::Value since(const std::deque<Json::Value>& list, const char* key, std::uint64_t after)
{
    Json::Value out(Json::arrayValue);
    for (const Json::Value& entry : list) {
        if (entry[key].asUInt64() > after)
            out.append(entry);
    }
    return out;
}

} // namespace

PageHub::PageHub(DevLog& log)
    : m_log(log)
{
}

// Does not notify m_changed; every wait in this file is bounded by kStreamPoll, so waiters see the
// flag within that time.
void PageHub::stop()
{
    m_stopping.store(true);
}

// Strips only leading slashes: "//Course/Index" gives "Course/Index" and "/" gives the empty
// string, while trailing slashes and the query stay.
std::string PageHub::normalise(const std::string& page)
{
    std::size_t start = 0;
    while (start < page.size() && page[start] == '/')
        ++start;
    return page.substr(start);
}

// A wanted name with a query must equal the open page exactly; a name without one is compared with
// the open page's path only. So "UserCenter" matches "UserCenter?tab=orders", but
// "UserCenter?tab=info" does not. An open page without '?' is compared whole, because substr with
// npos keeps the full string.
bool PageHub::matches(const std::string& openPage, const std::string& name)
{
    const std::string open = normalise(openPage);
    const std::string wanted = normalise(name);
    if (wanted.find('?') != std::string::npos)
        return open == wanted;
    return open.substr(0, open.find('?')) == wanted;
}

// The caller must hold m_mutex. Tries the exact key, then the key cut at '?'. So flags set for
// "UserCenter" also apply to "UserCenter?tab=orders", unless that query has an entry of its own.
const PageHub::Flags* PageHub::findFlags(const std::string& page) const
{
    const std::string key = normalise(page);
    auto it = m_flags.find(key);
    if (it == m_flags.end())
        it = m_flags.find(key.substr(0, key.find('?')));
    return it == m_flags.end() ? nullptr : &it->second;
}

PageHub::Flags PageHub::flags(const std::string& page) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Flags* found = findFlags(page);
    // A page with no entry gets all-false flags, the same state clearFlags returns every page to.
    return found ? *found : Flags();
}

PageHub::Flags PageHub::setFlags(const std::string& page, const Json::Value& changes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string key = normalise(page);
    // A new entry for a page with a query starts from what the page had through its path.
    const Flags* current = findFlags(key);
    Flags flags = current ? *current : Flags();
    // Only boolean members change a flag; missing or non-boolean members keep the value found
    // above.
    if (changes["refuseLeave"].isBool())
        flags.refuseLeave = changes["refuseLeave"].asBool();
    if (changes["refuseClose"].isBool())
        flags.refuseClose = changes["refuseClose"].asBool();
    if (changes["refuseDevTools"].isBool())
        flags.refuseDevTools = changes["refuseDevTools"].asBool();
    // Always stores under the full key, so once a query page has its own entry, later changes to
    // the path-only entry no longer reach it.
    m_flags[key] = flags;
    return flags;
}

void PageHub::clearFlags()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_flags.clear();
}

std::uint64_t PageHub::run(const std::string& page, const std::string& script, int waitMs, int* delivered)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The id is taken even when nothing is delivered, so ids stay unique across failed runs.
    const std::uint64_t id = m_nextRun++;
    const auto anyOpen = [&] {
        return std::any_of(m_instances.begin(), m_instances.end(),
                           [&](const auto& entry) { return matches(entry.second.page, page); });
    };
    // waitMs is clamped to 0..kMaxWaitMs. With 0 the deadline is already reached, so the loop
    // below does not wait at all.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::clamp(waitMs, 0, kMaxWaitMs));
    // wait_for releases the mutex so streams can open meanwhile; its short timeout rechecks
    // m_stopping, which stop sets without notifying.
    while (!anyOpen() && !m_stopping.load() && std::chrono::steady_clock::now() < until)
        m_changed.wait_for(lock, kStreamPoll);
    *delivered = 0;
    // Each matching instance gets its own event that names it, so a shared stream carrying two
    // matching pages receives two events.
    for (const auto& [name, instance] : m_instances) {
        if (!matches(instance.page, page))
            continue;
        auto stream = m_streams.find(instance.stream);
        // An instance whose stream is already gone is skipped and is not counted as delivered.
        if (stream == m_streams.end())
            continue;
        Json::Value data(Json::objectValue);
        data["id"] = Json::UInt64(id);
        data["instance"] = name;
        data["page"] = instance.page;
        data["script"] = script;
        stream->second.pending.push_back(event("run", data));
        ++*delivered;
    }
    // Wakes stream threads blocked in nextChunk, so the script goes out without waiting for their
    // poll timeout.
    m_changed.notify_all();
    return id;
}

Json::Value PageHub::openInstances() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Json::Value out(Json::arrayValue);
    // Entries come out ordered by instance name, as the map keeps them.
    for (const auto& [name, instance] : m_instances) {
        Json::Value entry(Json::objectValue);
        entry["instance"] = name;
        entry["page"] = instance.page;
        entry["stream"] = Json::UInt64(instance.stream);
        out.append(entry);
    }
    return out;
}

void PageHub::addRunResult(const Json::Value& result)
{
    Json::Value entry(Json::objectValue);
    // A result without an unsigned id is stored as id 0, and since() returns only keys above
    // after, so such an entry never appears in runResults.
    entry["id"] = Json::UInt64(result["id"].isUInt64() ? result["id"].asUInt64() : 0);
    entry["page"] = normalise(text(result["page"]));
    entry["instance"] = text(result["instance"]);
    entry["ok"] = result["ok"].isBool() && result["ok"].asBool();
    if (entry["ok"].asBool())
        entry["result"] = text(result["result"]);
    else
        entry["error"] = text(result["error"]);
    // The log line is written before m_mutex is taken, so the hub's lock is not held while
    // logging.
    m_log.line("page-run " + entry["page"].asString() + " #" + entry["id"].asString() + " "
               + (entry["ok"].asBool() ? "ok" : "error: " + entry["error"].asString()));
    std::lock_guard<std::mutex> lock(m_mutex);
    m_runs.push_back(entry);
    // Drops the oldest results first, keeping at most kMaxRuns.
    while (m_runs.size() > kMaxRuns)
        m_runs.pop_front();
}

Json::Value PageHub::runResults(std::uint64_t after) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return since(m_runs, "id", after);
}

std::uint64_t PageHub::addCall(const Json::Value& call)
{
    Json::Value entry(Json::objectValue);
    entry["page"] = normalise(text(call["page"]));
    entry["call"] = text(call["call"]);
    // Args that are not an array become an empty array, so readers can always iterate args.
    entry["args"] = call["args"].isArray() ? call["args"] : Json::Value(Json::arrayValue);
    // answer is copied as sent, even when null, whenever the member exists; an absent member
    // leaves no answer in the entry.
    if (call.isMember("answer"))
        entry["answer"] = call["answer"];
    std::uint64_t seq = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The number is taken and the entry pushed under one lock, so the deque holds strictly
        // rising seq values in arrival order.
        seq = m_nextSeq++;
        entry["seq"] = Json::UInt64(seq);
        m_calls.push_back(entry);
        while (m_calls.size() > kMaxCalls)
            m_calls.pop_front();
    }
    std::string line
        = "page-call " + entry["page"].asString() + " " + entry["call"].asString() + " " + compact(entry["args"]);
    if (entry.isMember("answer"))
        line += " -> " + compact(entry["answer"]);
    m_log.line(line);
    return seq;
}

Json::Value PageHub::calls(std::uint64_t after) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return since(m_calls, "seq", after);
}

std::size_t PageHub::clearCalls()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::size_t count = m_calls.size();
    // m_nextSeq is not reset, so numbers keep rising and a reader's since cursor stays valid after
    // a clear.
    m_calls.clear();
    return count;
}

std::uint64_t PageHub::openStream(const std::string& page)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // 0 is the refusal value because stream ids start at 1.
    if (m_stopping.load() || m_streams.size() >= kMaxStreams)
        return 0;
    const std::uint64_t id = m_nextStream++;
    // operator[] creates the stream with an empty queue and a default lastWrite.
    Stream& stream = m_streams[id];
    Json::Value hello(Json::objectValue);
    hello["stream"] = Json::UInt64(id);
    // Only a stream opened for a single page gets an instance here; a hub stream starts with none,
    // and its pages register through openInstance.
    if (!page.empty()) {
        const std::string instance = "s" + std::to_string(id);
        m_instances[instance] = Instance { normalise(page), id };
        hello["instance"] = instance;
    }
    // A browser that loses the stream tries again after a second.
    stream.pending.push_back("retry: 1000\n" + event("hello", hello));
    // Wakes a run that may be waiting for this page to open.
    m_changed.notify_all();
    return id;
}

bool PageHub::nextChunk(std::uint64_t id, std::string* chunk, std::chrono::milliseconds wait)
{
    // Cleared first, so a false return always leaves an empty chunk.
    chunk->clear();
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto ready = [&] {
        auto it = m_streams.find(id);
        return m_stopping.load() || it == m_streams.end() || !it->second.pending.empty();
    };
    // The predicate form of wait_for returns on news, on stop, on the stream's removal, or when
    // wait runs out.
    if (!ready())
        m_changed.wait_for(lock, wait, ready);
    auto it = m_streams.find(id);
    // False tells the caller to end the response: either the hub is stopping or the stream was
    // closed.
    if (m_stopping.load() || it == m_streams.end())
        return false;
    Stream& stream = it->second;
    const auto now = std::chrono::steady_clock::now();
    while (!stream.pending.empty()) {
        *chunk += stream.pending.front();
        stream.pending.pop_front();
    }
    // With nothing queued and at least kHeartbeat since the last write, a comment line goes out,
    // which browsers ignore. Otherwise the chunk stays empty and the caller writes nothing.
    if (chunk->empty() && now - stream.lastWrite >= kHeartbeat)
        *chunk = ": ping\n\n";
    // Only real writes move lastWrite, so pings stay about one second apart.
    if (!chunk->empty())
        stream.lastWrite = now;
    return true;
}

void PageHub::closeStream(std::uint64_t id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Also removes every instance that lived on this stream, so run stops counting them; the
    // notify wakes anyone waiting.
    m_streams.erase(id);
    for (auto it = m_instances.begin(); it != m_instances.end();) {
        if (it->second.stream == id)
            it = m_instances.erase(it);
        else
            ++it;
    }
    m_changed.notify_all();
}

bool PageHub::openInstance(std::uint64_t stream, const std::string& instance, const std::string& page)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Refuses an empty name or a stream that is not open. Stream 0, sent when the body lacks a
    // number, is never open.
    if (instance.empty() || m_streams.find(stream) == m_streams.end())
        return false;
    // An existing name is replaced, which moves that instance to the new stream and page.
    m_instances[instance] = Instance { normalise(page), stream };
    m_changed.notify_all();
    return true;
}

void PageHub::closeInstance(const std::string& instance)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Unknown names are ignored.
    m_instances.erase(instance);
}

void PageHub::install(httplib::Server& server)
{
    // Handlers may run at once on the server's threads; all shared state goes through the locked
    // members above.
    server.Post("/control/pages/flags", [this](const httplib::Request& request, httplib::Response& response) {
        Json::Value in;
        if (!readJsonBody(request, response, &in))
            return;
        const std::string page = normalise(text(in["page"]));
        // Flags need a named page; "/" normalises to the empty string and is refused as well.
        if (page.empty()) {
            Json::Value error(Json::objectValue);
            error["error"] = "\"page\" is missing";
            replyJson(response, error, 400);
            return;
        }
        // setFlags reads only the three flag members of the body; page and any other members are
        // ignored there.
        const Flags flags = setFlags(page, in);
        m_log.line("page-flags " + page + " leave=" + (flags.refuseLeave ? "refuse" : "allow")
                   + " close=" + (flags.refuseClose ? "refuse" : "allow")
                   + " devtools=" + (flags.refuseDevTools ? "refuse" : "allow"));
        replyJson(response, flagsJson(page, flags));
    });

    server.Delete("/control/pages/flags", [this](const httplib::Request&, httplib::Response& response) {
        clearFlags();
        replyJson(response, Json::Value(Json::objectValue));
    });

    server.Get("/api/page-flags", [this](const httplib::Request& request, httplib::Response& response) {
        // A missing page parameter reads as empty, and setFlags is never called with an empty page
        // here, so all three flags come back false.
        const std::string page = normalise(request.get_param_value("page"));
        replyJson(response, flagsJson(page, flags(page)));
    });

    server.Post("/control/pages/run", [this](const httplib::Request& request, httplib::Response& response) {
        Json::Value in;
        if (!readJsonBody(request, response, &in))
            return;
        const std::string page = normalise(text(in["page"]));
        if (page.empty() || !in["script"].isString()) {
            Json::Value error(Json::objectValue);
            error["error"] = "\"page\" and \"script\" are needed";
            replyJson(response, error, 400);
            return;
        }
        int delivered = 0;
        // A waitMs that is not an int means no wait.
        const int waitMs = in["waitMs"].isInt() ? in["waitMs"].asInt() : 0;
        const std::uint64_t id = run(page, in["script"].asString(), waitMs, &delivered);
        m_log.line("page-run " + page + " #" + std::to_string(id) + " queued for " + std::to_string(delivered));
        Json::Value out(Json::objectValue);
        // ok is false when no instance received the script; the id is still returned and logged.
        out["ok"] = delivered > 0;
        out["id"] = Json::UInt64(id);
        out["delivered"] = delivered;
        if (delivered == 0)
            out["error"] = "no open page " + page;
        replyJson(response, out);
    });

    server.Get("/control/pages/open", [this](const httplib::Request&, httplib::Response& response) {
        Json::Value out(Json::objectValue);
        out["instances"] = openInstances();
        replyJson(response, out);
    });

    server.Get("/control/pages/runs", [this](const httplib::Request& request, httplib::Response& response) {
        Json::Value out(Json::objectValue);
        out["runs"] = runResults(numberParam(request, "since"));
        replyJson(response, out);
    });

    server.Get("/control/pages/log", [this](const httplib::Request& request, httplib::Response& response) {
        Json::Value out(Json::objectValue);
        out["entries"] = calls(numberParam(request, "since"));
        replyJson(response, out);
    });

    server.Delete("/control/pages/log", [this](const httplib::Request&, httplib::Response& response) {
        Json::Value out(Json::objectValue);
        out["cleared"] = Json::UInt64(clearCalls());
        replyJson(response, out);
    });

    server.Get("/api/page-events", [this](const httplib::Request& request, httplib::Response& response) {
        // Only the presence of hub is checked, not its value. The page is passed raw and is
        // normalised inside openStream.
        const std::string page = request.get_param_value("page");
        if (page.empty() && !request.has_param("hub")) {
            Json::Value error(Json::objectValue);
            error["error"] = "\"page\" or \"hub\" is needed";
            replyJson(response, error, 400);
            return;
        }
        const std::uint64_t id = openStream(page);
        // 503 when the hub is stopping or kMaxStreams streams are already open.
        if (id == 0) {
            Json::Value error(Json::objectValue);
            error["error"] = "no more event streams";
            replyJson(response, error, 503);
            return;
        }
        response.set_header("Cache-Control", "no-store");
        // The provider is called again and again for the life of the stream. Each call waits at
        // most kStreamPoll. An empty chunk returns true so it is called again; done ends the
        // response once nextChunk reports the stream over; a failed write returns false, which
        // ends the response.
        response.set_chunked_content_provider(
            "text/event-stream",
            [this, id](std::size_t, httplib::DataSink& sink) {
                std::string chunk;
                if (!nextChunk(id, &chunk, kStreamPoll)) {
                    sink.done();
                    return true;
                }
                return chunk.empty() || sink.write(chunk.data(), chunk.size());
            },
            [this, id](bool) { closeStream(id); });
    });

    server.Post("/api/page-open", [this](const httplib::Request& request, httplib::Response& response) {
        Json::Value in;
        if (!readJsonBody(request, response, &in))
            return;
        // Anything but an unsigned number becomes 0, which no stream has, so openInstance answers
        // false.
        const std::uint64_t stream = in["stream"].isUInt64() ? in["stream"].asUInt64() : 0;
        Json::Value out(Json::objectValue);
        out["ok"] = openInstance(stream, text(in["instance"]), text(in["page"]));
        replyJson(response, out);
    });

    server.Post("/api/page-close", [this](const httplib::Request& request, httplib::Response& response) {
        Json::Value in;
        if (!readJsonBody(request, response, &in))
            return;
        closeInstance(text(in["instance"]));
        replyJson(response, Json::Value(Json::objectValue));
    });

    server.Post("/api/page-log", [this](const httplib::Request& request, httplib::Response& response) {
        Json::Value in;
        if (!readJsonBody(request, response, &in))
            return;
        // A call needs a non-empty name; addCall reads the other members leniently.
        if (!in["call"].isString() || in["call"].asString().empty()) {
            Json::Value error(Json::objectValue);
            error["error"] = "\"call\" is missing";
            replyJson(response, error, 400);
            return;
        }
        Json::Value out(Json::objectValue);
        out["seq"] = Json::UInt64(addCall(in));
        replyJson(response, out);
    });

    server.Post("/api/page-run-result", [this](const httplib::Request& request, httplib::Response& response) {
        Json::Value in;
        if (!readJsonBody(request, response, &in))
            return;
        // Results are stored whatever their shape; addRunResult fills any gaps with defaults.
        addRunResult(in);
        replyJson(response, Json::Value(Json::objectValue));
    });
}

} // namespace devservice

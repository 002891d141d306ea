/*
 * Runs a TCP server that speaks a length-prefixed JSON protocol: it answers update checks and
 * logins, and lets test controls push, send, displace and refuse. One accept thread owns the
 * listening socket and polls an eventfd that other threads write to in order to wake it. Each
 * accepted connection gets a Peer with its own reader thread, which splits the stream into frames
 * and hands each one to handle. m_mutex guards the peer map, login state, history and every test
 * setting, while writes to a socket go through the peer's own sendMutex so they never interleave
 * or race the reader's close. m_changed signals state changes between threads, and stop tears
 * everything down in a fixed order.
 */
#include "devservice/SessionServer.h"

#include "devservice/DevLog.h"
#include "platform/JsonReader.h"

#include "config/Deployment.h"

#include <json/reader.h>
#include <json/writer.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace devservice {

namespace {

// Each frame starts with a 4-byte length that counts the header too.
constexpr std::uint32_t kHeaderSize = 4;
// A frame announcing more than this, or less than its own header, ends the connection.
constexpr std::uint32_t kMaxFrameSize = 10240;
// Only the most recent commands are kept for commands().
constexpr std::size_t kHistorySize = 2000;

// Prefixes the payload with its total length, header included, least significant byte first: a
// 10-byte payload gets 14, written as 0x0E 0x00 0x00 0x00.
std::string frame(const std::string& payload)
{
    const auto length = static_cast<std::uint32_t>(payload.size() + kHeaderSize);
    std::string bytes(kHeaderSize, '\0');
    for (std::uint32_t i = 0; i < kHeaderSize; ++i)
        bytes[i] = static_cast<char>((length >> (8 * i)) & 0xFFu);
    return bytes + payload;
}

// FastWriter's output ends with a newline, which travels inside the frame.
std::string compact(const Json::Value& value)
{
    Json::FastWriter writer;
    return writer.write(value);
}

// Local wall-clock time as "YYYY-MM-DD HH:MM:SS", used for the Date members; localtime_r keeps it
// usable from several threads at once.
std::string now()
{
    const std::time_t t = std::time(nullptr);
    std::tm local {};
    localtime_r(&t, &local);
    char text[32] = {};
    std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// Reads members leniently: the dev service answers whatever a client sends.
int intMember(const Json::Value& object, const char* name)
{
    const Json::Value& value = object[name];
    // Booleans count as 1 or 0; strings, objects and missing members give 0.
    return value.isNumeric() || value.isBool() ? value.asInt() : 0;
}

std::string textMember(const Json::Value& object, const char* name)
{
    const Json::Value& value = object[name];
    return value.isString() ? value.asString() : std::string();
}

// Adds 1 to the eventfd counter so a poll on it returns; the result of the write is not checked.
void wake(int fd)
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(fd, &one, sizeof(one));
}

// Reads the counter back to zero so poll blocks again; the descriptor is non-blocking, so an empty
// counter makes this return at once.
void drain(int fd)
{
    std::uint64_t value = 0;
    [[maybe_unused]] const ssize_t got = ::read(fd, &value, sizeof(value));
}

} // namespace

// Per-connection state held through a shared_ptr by the reader thread, handle, the control calls
// and stop, so a peer removed from m_peers stays valid while any of them still holds it.
struct SessionServer::Peer
{
    int id = 0;
    int fd = -1; // closed by the peer's reader thread when it ends
    std::mutex sendMutex; // one writer at a time; guards fd against that close
    std::string loginId; // the rest is guarded by the server's mutex
    std::string sessionId;
    bool loggedIn = false;
    std::atomic<bool> dropped { false }; // closed by the service, not by the client
    // The reader thread moves this into m_finished as it ends, and reapFinished joins it there.
    std::thread thread;
};

SessionServer::SessionServer(DevLog& log)
    : m_log(log)
    , m_updateAnswer(defaultUpdateAnswer())
{
}

SessionServer::~SessionServer()
{
    // Returns at once when the server was never started or is already stopped.
    stop();
}

// Default answer to an update check. Version and LowestVersion both equal the build's own version
// text, so no update is offered, and ValidateResult true accepts the client.
Json::Value SessionServer::defaultUpdateAnswer() const
{
    Json::Value answer(Json::objectValue);
    answer["ClientMD5"] = "";
    answer["CommandType"] = 2;
    answer["JsonData"] = "";
    answer["LowestVersion"] = deployment::kVersionText;
    answer["MainFileName"] = "kavrenbox";
    answer["UpdateDate"] = "";
    answer["UpdateLog"] = "";
    answer["UpdateUrl"] = "";
    answer["ValidateResult"] = true;
    answer["Version"] = deployment::kVersionText;
    return answer;
}

// Binds to m_bindAddress and closes its socket on every failure, so a -1 return leaves no
// descriptor open. SO_REUSEADDR lets the accept thread bind the same port again right after
// closing it.
int SessionServer::openListener(int port, std::string* error)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) {
        *error = "cannot create the session socket";
        return -1;
    }
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::inet_pton(AF_INET, m_bindAddress.c_str(), &address.sin_addr) != 1) {
        ::close(fd);
        *error = "bad bind address " + m_bindAddress;
        return -1;
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd, 64) != 0) {
        ::close(fd);
        *error = "cannot bind the session port " + std::to_string(port);
        return -1;
    }
    return fd;
}

bool SessionServer::start(const std::string& bindAddress, int port, std::string* error)
{
    m_bindAddress = bindAddress;
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    const int fd = openListener(port, error);
    if (fd < 0 || m_wakeFd < 0)
        return false;
    sockaddr_in bound {};
    socklen_t length = sizeof(bound);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
    // Port 0 lets the system pick; getsockname reads back the chosen port, which later reopens
    // reuse.
    m_port = ntohs(bound.sin_port);
    m_listenFd = fd;
    // The accept thread starts only after m_listenFd and m_port are set; from then on it alone
    // opens and closes the listening socket.
    m_acceptThread = std::thread([this] { acceptLoop(); });
    return true;
}

void SessionServer::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Only the first call after start gets past this point.
        if (m_stopping || !m_acceptThread.joinable())
            return;
        m_stopping = true;
    }
    // Order matters. The accept thread is woken and joined first so no new peer arrives; then
    // peers are dropped and their readers awaited; then finished and demo-news threads are joined.
    // The eventfd closes last, because reader threads write to it as they end.
    wake(m_wakeFd);
    m_changed.notify_all();
    m_acceptThread.join();
    dropAll();
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // No time limit here: this waits until every reader has removed its peer, while dropAll
        // gave up after two seconds.
        m_changed.wait(lock, [this] { return m_peers.empty(); });
    }
    reapFinished();
    // The notify above ends any demo-news wait early through its m_stopping predicate.
    for (std::thread& thread : m_demoNewsThreads)
        thread.join();
    m_demoNewsThreads.clear();
    ::close(m_wakeFd);
    m_wakeFd = -1;
}

bool SessionServer::setListening(bool open)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_stopping)
        return false;
    // Only the wish changes here; the accept thread acts on it after the wake.
    m_wantListening = open;
    wake(m_wakeFd);
    m_changed.notify_all();
    // The accept thread owns the listening socket: wait until it has made the change (or
    // given up on a port that cannot be bound again, which clears the wish).
    m_changed.wait_for(lock, std::chrono::seconds(5),
                       [this, open] { return m_stopping || (m_listenFd >= 0) == open || m_wantListening != open; });
    // False when 5 seconds ran out, the server is stopping, or the port could not be bound again.
    return (m_listenFd >= 0) == open;
}

bool SessionServer::listening() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_listenFd >= 0;
}

void SessionServer::acceptLoop()
{
    for (;;) {
        int listenFd = -1;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Closing happens on the accept thread, so the listening socket is never closed while
            // poll or accept is using it.
            if (!m_stopping && !m_wantListening && m_listenFd >= 0) {
                ::close(m_listenFd);
                m_listenFd = -1;
                m_log.line("session port closed");
                m_changed.notify_all();
            }
            if (!m_stopping && m_wantListening && m_listenFd < 0) {
                std::string error;
                // Reopens on m_port, the port fixed at start, so clients can reconnect to the same
                // number.
                m_listenFd = openListener(m_port, &error);
                m_log.line(m_listenFd >= 0 ? "session port open " + std::to_string(m_port) : error);
                if (m_listenFd < 0)
                    m_wantListening = false;
                m_changed.notify_all();
            }
            if (m_stopping) {
                if (m_listenFd >= 0)
                    ::close(m_listenFd);
                m_listenFd = -1;
                return;
            }
            // The descriptor is copied out so poll runs without holding the mutex.
            listenFd = m_listenFd;
        }
        pollfd fds[2] = { { m_wakeFd, POLLIN, 0 }, { listenFd, POLLIN, 0 } };
        // Without a listening socket only the eventfd is polled. -1 blocks until a wake or a
        // connection, and an error such as EINTR just goes round again.
        const int ready = ::poll(fds, listenFd >= 0 ? 2 : 1, -1);
        if (ready < 0)
            continue;
        if (fds[0].revents & POLLIN)
            drain(m_wakeFd);
        // Joins reader threads that ended since the last pass, so finished threads do not pile up.
        reapFinished();
        if (listenFd < 0 || !(fds[1].revents & POLLIN))
            continue;
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        const int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
        // A client that stops reading must not hold a control request for long.
        timeval limit { 5, 0 };
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
        auto peer = std::make_shared<Peer>();
        peer->fd = fd;
        // The lock is held while the thread is created and stored in peer->thread, so the reader's
        // own move of peer->thread, made under the same lock, cannot happen before this
        // assignment.
        std::lock_guard<std::mutex> lock(m_mutex);
        peer->id = m_nextPeerId++;
        m_peers[peer->id] = peer;
        peer->thread = std::thread([this, peer] { readLoop(peer); });
        m_log.line("session connection=" + std::to_string(peer->id) + " opened");
    }
}

void SessionServer::reapFinished()
{
    std::vector<std::thread> finished;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        finished.swap(m_finished);
    }
    for (std::thread& thread : finished)
        thread.join();
}

void SessionServer::readLoop(const std::shared_ptr<Peer>& peer)
{
    std::string buffer;
    char chunk[16384];
    std::string reason = "closed by the client";
    for (;;) {
        // recv blocks until data arrives, the client closes, or dropAll shuts the socket down; 0
        // or any error other than EINTR ends the loop.
        const ssize_t n = ::recv(peer->fd, chunk, sizeof(chunk), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        buffer.append(chunk, static_cast<std::size_t>(n));
        bool bad = false;
        while (buffer.size() >= kHeaderSize) {
            std::uint32_t length = 0;
            // Decodes the little-endian length that frame writes: 0x0E 0x00 0x00 0x00 gives 14,
            // that is, a 10-byte payload.
            for (int i = 3; i >= 0; --i)
                length = (length << 8) | static_cast<unsigned char>(buffer[static_cast<std::size_t>(i)]);
            // The length is checked before waiting for the rest, so a huge announced length ends
            // the connection instead of growing the buffer.
            if (length < kHeaderSize || length > kMaxFrameSize) {
                reason = "bad frame length " + std::to_string(length);
                bad = true;
                break;
            }
            // A partial frame stays in the buffer until the next recv.
            if (buffer.size() < length)
                break;
            const std::string payload = buffer.substr(kHeaderSize, length - kHeaderSize);
            buffer.erase(0, length);
            // Frames are handled one at a time on this thread, so one peer's commands never run at
            // the same time.
            handle(peer, payload);
        }
        if (bad)
            break;
    }
    // dropped takes precedence, so shutdowns from dropAll are reported as the service's doing;
    // leftover bytes after a plain close mean the client stopped mid-frame.
    if (peer->dropped)
        reason = "dropped by the service";
    else if (!buffer.empty() && reason == "closed by the client")
        reason = "closed by the client in the middle of a frame";
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The peer leaves m_peers before its socket closes, so later lookups no longer find it;
        // senders already holding it fail in sendTo once fd is -1.
        m_peers.erase(peer->id);
        // A thread cannot join itself, so it hands its own std::thread to m_finished for another
        // thread to join.
        m_finished.push_back(std::move(peer->thread));
        m_changed.notify_all();
    }
    {
        // Closing under sendMutex means no send is writing to this descriptor at the moment it
        // closes.
        std::lock_guard<std::mutex> lock(peer->sendMutex);
        ::close(peer->fd);
        peer->fd = -1;
    }
    m_log.line("session connection=" + std::to_string(peer->id) + " ended: " + reason);
    // Wakes the accept thread so reapFinished joins this thread soon.
    if (m_wakeFd >= 0)
        wake(m_wakeFd);
}

// Sends every byte or reports failure. Partial sends resume from offset, EINTR retries,
// MSG_NOSIGNAL avoids SIGPIPE on a closed peer, and the 5-second send timeout set at accept makes
// a stuck client fail here.
bool SessionServer::sendTo(Peer& peer, const std::string& bytes)
{
    std::lock_guard<std::mutex> lock(peer.sendMutex);
    if (peer.fd < 0)
        return false;
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        const ssize_t sent = ::send(peer.fd, bytes.data() + offset, bytes.size() - offset, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        offset += static_cast<std::size_t>(sent);
    }
    return true;
}

void SessionServer::handle(const std::shared_ptr<Peer>& peer, const std::string& payload)
{
    // Everything from the first NUL byte on is dropped, and only the first JSON value is parsed; a
    // payload that is not a JSON object is recorded but not answered.
    const std::string text = payload.substr(0, payload.find('\0'));
    Json::Value command;
    const bool parsed
        = platform::JsonReader::parse(text, &command, platform::JsonReader::Extent::FirstValue) && command.isObject();
    const int commandType = parsed ? intMember(command, "CommandType") : 0;

    // Trailing line breaks are trimmed only for the log line; history keeps the text as received.
    std::string shown = text;
    while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r'))
        shown.pop_back();
    m_log.line("session recv connection=" + std::to_string(peer->id) + " " + shown);

    bool stall = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Json::Value entry(Json::objectValue);
        entry["seq"] = Json::UInt64(m_nextSeq++);
        entry["connection"] = peer->id;
        entry["commandType"] = commandType;
        entry["operation"] = parsed ? intMember(command, "Operation") : 0;
        entry["loginId"] = parsed ? textMember(command, "LoginId") : std::string();
        entry["payload"] = text;
        m_history.push_back(entry);
        while (m_history.size() > kHistorySize)
            m_history.pop_front();
        // Read under the same lock that records the command, so every command is recorded whether
        // it is stalled or answered.
        stall = m_stall;
    }
    if (!parsed || stall)
        return;
    // Type 2 gets an update answer and type 3 a login answer; every other type is only recorded.
    if (commandType == 2) {
        std::string answer;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // updateAnswerFor needs m_mutex because it may use up the one-time offer.
            answer = updateAnswerFor(command);
        }
        // Sent outside m_mutex, so a slow client blocks only its own reader thread.
        sendTo(*peer, frame(answer));
    } else if (commandType == 3) {
        handleLogin(peer, command);
    }
}

void SessionServer::handleLogin(const std::shared_ptr<Peer>& peer, const Json::Value& command)
{
    const int operation = intMember(command, "Operation");
    const std::string loginId = textMember(command, "LoginId");
    const std::string date = now();

    Json::Value answer(Json::objectValue);
    answer["CommandType"] = 3;
    answer["Date"] = date;
    answer["LoginId"] = loginId;
    answer["Operation"] = operation;

    std::vector<std::pair<std::shared_ptr<Peer>, std::string>> displaced;
    std::vector<std::string> appended;
    bool accepted = true;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Operation 2 keeps a SessionId the client sends; every other operation, or an empty id,
        // gets a fresh "S<n>" id.
        std::string sessionId = textMember(command, "SessionId");
        if (sessionId.empty() || operation != 2)
            sessionId = "S" + std::to_string(m_nextSessionId++);
        // Operation 2 is never refused: it logs out every other connection logged in with the same
        // LoginId, and those connections are told below.
        if (operation == 2) {
            for (auto& [id, other] : m_peers) {
                if (other != peer && other->loggedIn && other->loginId == loginId) {
                    other->loggedIn = false;
                    displaced.emplace_back(other, other->sessionId);
                }
            }
        } else if (operation != 4) {
            // Logins with operations other than 2 and 4 can be refused, first by the
            // refuseNextLogins counter, which each such login uses up, then by setRefuseWhenOnline
            // when another connection is logged in with this LoginId.
            bool onlineElsewhere = false;
            for (const auto& [id, other] : m_peers)
                onlineElsewhere = onlineElsewhere || (other != peer && other->loggedIn && other->loginId == loginId);
            if (m_refuseNext > 0) {
                --m_refuseNext;
                accepted = false;
            } else if (m_refuseWhenOnline && onlineElsewhere) {
                accepted = false;
            }
        }
        // A refused login still records its ids, so state() shows it with loggedIn false.
        peer->loginId = loginId;
        peer->sessionId = sessionId;
        peer->loggedIn = accepted;
        answer["SessionId"] = sessionId;
        // Payloads queued by appendToNextLoginAnswer go with this one login answer, accepted or
        // not, and are then gone.
        appended.swap(m_appendToLogin);
    }
    answer["LoginResult"] = accepted;

    // Displaced connections are told before the new login is answered; each notice carries that
    // connection's own SessionId, with Operation 3 and LoginResult false.
    for (const auto& [other, sessionId] : displaced) {
        Json::Value notice(Json::objectValue);
        notice["CommandType"] = 3;
        notice["Date"] = date;
        notice["LoginId"] = loginId;
        notice["LoginResult"] = false;
        notice["Operation"] = 3;
        notice["SessionId"] = sessionId;
        sendTo(*other, frame(compact(notice)));
        m_log.line("session connection=" + std::to_string(other->id)
                   + " displaced by connection=" + std::to_string(peer->id));
    }
    // The answer and what was asked to follow it go out in one write, so they arrive together.
    std::string bytes = frame(compact(answer));
    for (const std::string& payload : appended)
        bytes += frame(payload);
    sendTo(*peer, bytes);
    m_log.line("session connection=" + std::to_string(peer->id) + " login " + loginId
               + " operation=" + std::to_string(operation) + (accepted ? " accepted" : " refused: online elsewhere"));
    // Refused logins and operation 4 schedule no demo news.
    if (accepted && operation != 4)
        pushDemoNewsLater(loginId);
}

void SessionServer::setDemoNews(int seconds, const Json::Value& messages)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A value of 0 or less turns off delayed news for later logins; threads already scheduled read
    // the messages in place when they fire.
    m_demoNewsSeconds = seconds;
    m_demoNews = messages;
}

void SessionServer::pushDemoNewsLater(const std::string& phone)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_demoNewsSeconds <= 0 || m_stopping)
        return;
    const auto due = std::chrono::steady_clock::now() + std::chrono::seconds(m_demoNewsSeconds);
    // One thread per accepted login, joined only by stop. wait_until returns true only when
    // m_stopping became true before due, in which case nothing is sent.
    m_demoNewsThreads.emplace_back([this, phone, due] {
        Json::Value messages;
        {
            std::unique_lock<std::mutex> wait(m_mutex);
            if (m_changed.wait_until(wait, due, [this] { return m_stopping; }))
                return;
            // The message list is read when the thread fires, not at login.
            messages = m_demoNews;
        }
        const int sent = push(phone, messages);
        m_log.line("demo news to " + phone + ": " + std::to_string(sent) + " connection(s)");
    });
}

// An empty phone matches every peer, and loggedInOnly skips peers not logged in. Returning shared
// pointers lets the sends happen after the lock is released.
std::vector<std::shared_ptr<SessionServer::Peer>> SessionServer::peersOf(const std::string& phone,
                                                                         bool loggedInOnly) const
{
    std::vector<std::shared_ptr<Peer>> peers;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& [id, peer] : m_peers) {
        if (loggedInOnly && !peer->loggedIn)
            continue;
        if (!phone.empty() && peer->loginId != phone)
            continue;
        peers.push_back(peer);
    }
    return peers;
}

// Each given object's members override the default message fields; non-object entries get only the
// defaults. Range is 0 for an empty phone, which reaches every logged-in peer, and 1 for a single
// number. Message ids are taken even if no peer receives them, and the return is how many peers
// got the list.
int SessionServer::push(const std::string& phone, const Json::Value& messages)
{
    Json::Value list(Json::arrayValue);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const Json::Value& given : messages) {
            Json::Value message(Json::objectValue);
            message["Id"] = m_nextMessageId++;
            message["Title"] = "";
            message["Content"] = "";
            message["Link"] = "";
            message["Type"] = 1;
            message["TypeName"] = "";
            message["Range"] = phone.empty() ? 0 : 1;
            message["RangeName"] = "";
            message["UserPhone"] = phone;
            message["Date"] = now();
            if (given.isObject()) {
                for (const std::string& name : given.getMemberNames())
                    message[name] = given[name];
            }
            list.append(message);
        }
    }
    Json::Value command(Json::objectValue);
    command["CommandType"] = 4;
    command["MessageList"] = list;
    const std::string bytes = frame(compact(command));
    int sent = 0;
    for (const auto& peer : peersOf(phone, true))
        sent += sendTo(*peer, bytes) ? 1 : 0;
    return sent;
}

// Goes to every connected peer of the phone, logged in or not. With framed false the bytes go out
// as given, so a test can send broken or partial frames.
int SessionServer::send(const std::string& phone, const std::string& bytes, bool framed)
{
    const std::string data = framed ? frame(bytes) : bytes;
    int sent = 0;
    for (const auto& peer : peersOf(phone, false))
        sent += sendTo(*peer, data) ? 1 : 0;
    return sent;
}

// Each logged-in peer is logged out before its notice is sent, so it counts as offline even if the
// send fails; returns how many notices went out.
int SessionServer::displace(const std::string& phone)
{
    int sent = 0;
    for (const auto& peer : peersOf(phone, true)) {
        Json::Value notice(Json::objectValue);
        notice["CommandType"] = 3;
        notice["Date"] = now();
        notice["LoginResult"] = false;
        notice["Operation"] = 3;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            notice["LoginId"] = peer->loginId;
            notice["SessionId"] = peer->sessionId;
            peer->loggedIn = false;
        }
        sent += sendTo(*peer, frame(compact(notice))) ? 1 : 0;
    }
    return sent;
}

void SessionServer::refuseNextLogins(int count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Negative counts become 0; handleLogin uses up one per refusable login.
    m_refuseNext = count < 0 ? 0 : count;
}

void SessionServer::setRefuseWhenOnline(bool refuse)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_refuseWhenOnline = refuse;
}

void SessionServer::appendToNextLoginAnswer(std::vector<std::string> payloads)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Replaces, rather than adds to, any payloads still waiting.
    m_appendToLogin = std::move(payloads);
}

void SessionServer::setStall(bool stall)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Stalled commands are still logged and recorded, but get no answer.
    m_stall = stall;
}

void SessionServer::changeUpdateAnswer(const Json::Value& changes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // reset is applied before every other member, whatever order changes lists them in, so a reset
    // sent together with new members keeps the new ones.
    if (changes.get("reset", false).asBool()) {
        m_updateAnswer = defaultUpdateAnswer();
        m_rawUpdateAnswer.clear();
        m_onceOffer.clear();
    }
    for (const std::string& name : changes.getMemberNames()) {
        if (name == "reset" || name == "once")
            continue;
        if (name == "raw") {
            // raw makes every later answer this exact text, ahead of all members, until a reset.
            m_rawUpdateAnswer = changes[name].asString();
        } else if (name == "offer") {
            // With once, the offer applies to the next update answer only; without it, the stored
            // answer changes until it is changed again.
            if (changes.get("once", false).asBool())
                m_onceOffer = changes[name].asString();
            else
                applyOffer(changes[name].asString(), &m_updateAnswer);
        } else {
            // Any other member is copied into the answer as given, replacing a default of the same
            // name.
            m_updateAnswer[name] = changes[name];
        }
    }
}

void SessionServer::setPackageUrl(const std::string& url)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_packageUrl = url;
}

void SessionServer::setShellDigest(const std::string& digest)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_shellDigest = digest;
}

void SessionServer::applyOffer(const std::string& offer, Json::Value* answer) const
{
    const std::string own = deployment::kVersionText;
    // "optional" and "forced" name the own version text with ".1" appended: for own version V the
    // answer offers V.1. "forced" also raises LowestVersion to V.1, while "optional" keeps it at
    // V. Any other offer returns to the own version with no URL and no log.
    if (offer == "optional" || offer == "forced") {
        (*answer)["Version"] = own + ".1";
        (*answer)["LowestVersion"] = offer == "forced" ? own + ".1" : own;
        (*answer)["UpdateUrl"] = m_packageUrl;
        (*answer)["UpdateDate"] = "2026-12-10";
        (*answer)["UpdateLog"]
            = "1. 新闻快报支持翻页，消息更及时\r\n2. 软件安装更稳定，中断后自动恢复\r\n3. 修复若干已知问题";
    } else {
        (*answer)["Version"] = own;
        (*answer)["LowestVersion"] = own;
        (*answer)["UpdateUrl"] = "";
        (*answer)["UpdateLog"] = "";
    }
}

std::string SessionServer::updateAnswerFor(const Json::Value& request)
{
    // The caller holds m_mutex. Raw text comes before everything, including a once offer, which is
    // then left for a later answer.
    if (!m_rawUpdateAnswer.empty())
        return m_rawUpdateAnswer;
    Json::Value answer = m_updateAnswer;
    if (!m_onceOffer.empty()) {
        applyOffer(m_onceOffer, &answer);
        m_onceOffer.clear();
    }
    const Json::Value& digest = request["ClientMD5"];
    // With a shell digest set, a client whose ClientMD5 is missing or different gets
    // ValidateResult false; with none set, the stored value stands.
    if (!m_shellDigest.empty() && !(digest.isString() && digest.asString() == m_shellDigest))
        answer["ValidateResult"] = false;
    return compact(answer);
}

int SessionServer::dropAll()
{
    std::vector<std::shared_ptr<Peer>> peers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& [id, peer] : m_peers)
            peers.push_back(peer);
    }
    for (const auto& peer : peers) {
        // shutdown under sendMutex wakes each reader's recv without racing its close; the reader
        // then closes the socket itself.
        std::lock_guard<std::mutex> lock(peer->sendMutex);
        peer->dropped = true;
        if (peer->fd >= 0)
            ::shutdown(peer->fd, SHUT_RDWR);
    }
    // The reader threads close the sockets; the state answers without them once they are gone.
    std::unique_lock<std::mutex> lock(m_mutex);
    // Waits up to 2 seconds for these peers to leave m_peers; peers that connect meanwhile are not
    // waited for. The count returned is of peers dropped, whether or not they finished.
    m_changed.wait_for(lock, std::chrono::seconds(2), [&] {
        for (const auto& peer : peers) {
            if (m_peers.count(peer->id))
                return false;
        }
        return true;
    });
    if (!peers.empty())
        m_log.line("session dropped " + std::to_string(peers.size()) + " connection(s)");
    return static_cast<int>(peers.size());
}

Json::Value SessionServer::state() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Json::Value state(Json::objectValue);
    state["port"] = m_port;
    state["listening"] = m_listenFd >= 0;
    state["stall"] = m_stall;
    state["refuseNext"] = m_refuseNext;
    state["refuseWhenOnline"] = m_refuseWhenOnline;
    state["commandCount"] = Json::UInt64(m_nextSeq - 1);
    // A raw answer shows as its string; otherwise the stored answer shows, without any pending
    // once offer.
    state["updateAnswer"] = m_rawUpdateAnswer.empty() ? m_updateAnswer : Json::Value(m_rawUpdateAnswer);
    Json::Value sessions(Json::arrayValue);
    for (const auto& [id, peer] : m_peers) {
        Json::Value session(Json::objectValue);
        session["connection"] = id;
        session["loginId"] = peer->loginId;
        session["sessionId"] = peer->sessionId;
        session["loggedIn"] = peer->loggedIn;
        sessions.append(session);
    }
    state["sessions"] = sessions;
    return state;
}

Json::Value SessionServer::commands(std::uint64_t since) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Json::Value list(Json::arrayValue);
    // Entries above since come back oldest first; only the last kHistorySize remain to choose
    // from.
    for (const Json::Value& entry : m_history) {
        if (entry["seq"].asUInt64() > since)
            list.append(entry);
    }
    return list;
}

} // namespace devservice

/*
 * Runs the session's receive thread. run() reads commands from the current connection and hands
 * each one to dispatch(). When the connection is lost, run() drops it and reconnect() installs a
 * fresh one that carries a reconnect login. m_mutex guards connection replacement, the record and
 * the end of the thread, and m_wake ends the reconnect wait and wakes stop(). closeConnection()
 * sets m_stopping and cancels the socket, which ends a receive or connect in progress. stop() then
 * also joins the thread.
 */
#include "session/ReceiveLoop.h"

#include "platform/MemberReader.h"
#include "session/BuildLoginCommand.h"
#include "session/Connection.h"
#include "session/Protocol.h"
#include "session/ReadResult.h"
#include "session/SessionEvents.h"

#include "platform/LastChance.h"
#include "platform/MacAddress.h"
#include "platform/Trace.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>

#include <json/value.h>

#include <chrono>

namespace session {

namespace {

// Names used in the trace of a lost session; a Command status never reaches the trace because it
// is dispatched instead.
QString statusName(Connection::ReceiveStatus status)
{
    switch (status) {
    case Connection::ReceiveStatus::Command:
        return QStringLiteral("command");
    case Connection::ReceiveStatus::Closed:
        return QStringLiteral("closed");
    case Connection::ReceiveStatus::Truncated:
        return QStringLiteral("truncated");
    case Connection::ReceiveStatus::Error:
        return QStringLiteral("error");
    case Connection::ReceiveStatus::TimedOut:
        return QStringLiteral("timed-out");
    case Connection::ReceiveStatus::ProtocolError:
        return QStringLiteral("protocol-error");
    case Connection::ReceiveStatus::Cancelled:
        return QStringLiteral("cancelled");
    }
    return {};
}

} // namespace

ReceiveLoop::ReceiveLoop(std::unique_ptr<Connection> connection, QString ipv4Address, quint16 port,
                         UserSource currentUser, SessionEvents* events)
    : m_address(std::move(ipv4Address))
    , m_port(port)
    , m_currentUser(std::move(currentUser))
    , m_events(events)
    , m_macSource([] { return platform::MacAddress::text(); })
    , m_connection(std::move(connection))
{
}

// The lambda holds its own copy of the user, so every reconnect sends the same user.
ReceiveLoop::ReceiveLoop(std::unique_ptr<Connection> connection, QString ipv4Address, quint16 port, CurrentUser user,
                         SessionEvents* events)
    : ReceiveLoop(
        std::move(connection), std::move(ipv4Address), port, [user] { return user; }, events)
{
}

ReceiveLoop::~ReceiveLoop()
{
    stop();
}

void ReceiveLoop::setMacSource(std::function<QString()> source)
{
    m_macSource = std::move(source);
}

void ReceiveLoop::start()
{
    // A second start() while the thread exists does nothing.
    if (m_thread.joinable())
        return;
    // The thread captures this, so the loop must outlive it; the destructor's stop() joins it.
    m_thread = std::thread([this] { platform::LastChance::guard([this] { run(); }); });
}

void ReceiveLoop::closeConnection()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The flag is set under the same lock that replaceConnection takes, so a connection
        // installed after this point is cancelled there and a reconnect in flight cannot outlive
        // the stop.
        m_stopping = true;
        if (m_connection)
            m_connection->cancel();
    }
    m_wake.notify_all();
}

void ReceiveLoop::stop()
{
    if (!m_thread.joinable())
        return;
    closeConnection();
    // The receive thread may be inside a callback that waits for this thread's event loop.
    if (QThread::currentThread()->eventDispatcher()) {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_finished) {
            // Waking every 5 ms to process events lets a callback blocked on this thread's event
            // loop finish, so the receive thread can set m_finished.
            m_wake.wait_for(lock, std::chrono::milliseconds(5));
            lock.unlock();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            lock.lock();
        }
    }
    // Without an event dispatcher on the calling thread there is nothing to process, and the join
    // waits directly.
    m_thread.join();
}

SessionRecord ReceiveLoop::record() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_record;
}

bool ReceiveLoop::connected() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_connection != nullptr;
}

void ReceiveLoop::replaceConnection(std::unique_ptr<Connection> connection)
{
    std::unique_ptr<Connection> old;
    // old is declared before the lock, so the previous connection is destroyed only after the lock
    // has been released.
    std::lock_guard<std::mutex> lock(m_mutex);
    old = std::move(m_connection);
    m_connection = std::move(connection);
    // A connection put in after stopping began is cancelled at once.
    if (m_stopping && m_connection)
        m_connection->cancel();
}

void ReceiveLoop::run()
{
    while (!m_stopping) {
        // Only this thread replaces the connection, so it may use it without the lock.
        Connection* connection = m_connection.get();
        if (!connection) {
            if (!reconnect())
                break;
            continue;
        }
        QByteArray payload;
        // A timeout of -1 waits without limit; a cancel from closeConnection ends the wait with
        // Cancelled.
        const Connection::ReceiveStatus status = connection->receive(&payload, -1);
        if (status == Connection::ReceiveStatus::Command) {
            // A command that arrives after stopping has begun is dropped.
            if (!m_stopping)
                dispatch(payload);
            continue;
        }
        // A cancel or a stop ends the thread instead of reconnecting.
        if (status == Connection::ReceiveStatus::Cancelled || m_stopping)
            break;
        platform::Trace::event(QStringLiteral("session-lost"), statusName(status));
        // Clearing the connection makes the next turn of the loop reconnect.
        replaceConnection(nullptr);
    }
    {
        // m_finished is set under the lock, so stop()'s wait cannot miss the change.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_finished = true;
    }
    m_wake.notify_all();
}

bool ReceiveLoop::reconnect()
{
    for (int attempt = 1; !m_stopping; ++attempt) {
        // The user as it is now (the user panel may have changed the level or the classes since
        // the login), and this machine's address as it is now.
        const CurrentUser user = m_currentUser();
        const SessionRecord request
            = SessionRecord::forLogin(protocol::kReconnectLogin, user.phone, m_macSource ? m_macSource() : QString());
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The record becomes the reconnect login before the connect, so the answer's
            // LoginSession command is copied over it.
            m_record = request;
        }
        const QByteArray command = BuildLoginCommand(request, user);
        auto fresh = std::make_unique<Connection>();
        Connection* connection = fresh.get();
        // The connection is installed before connecting so that closeConnection can cancel the
        // connect. The raw pointer stays valid because only this thread replaces the connection.
        replaceConnection(std::move(fresh));
        m_events->onConnectAttempt(attempt);
        platform::Trace::event(QStringLiteral("session-connect-attempt"), QString::number(attempt));
        const Connection::ConnectResult result
            = connection->connectTo(m_address, m_port, protocol::kReconnectConnectMs);
        if (result == Connection::ConnectResult::Connected) {
            // Returning true sends run() back to receiving, where the answer to this login arrives
            // as a command.
            connection->sendCommand(command);
            return true;
        }
        if (result == Connection::ConnectResult::Cancelled || m_stopping)
            return false;
        // A failed connect drops its socket before the wait.
        replaceConnection(nullptr);
        std::unique_lock<std::mutex> lock(m_mutex);
        // The wait between attempts lasts kReconnectIntervalMs and ends early once closeConnection
        // sets m_stopping.
        m_wake.wait_for(lock, std::chrono::milliseconds(protocol::kReconnectIntervalMs),
                        [this] { return m_stopping.load(); });
    }
    return false;
}

void ReceiveLoop::dispatch(const QByteArray& payload)
{
    Json::Value command;
    // A payload that MemberReader cannot parse is dropped without raising any event.
    if (!platform::MemberReader::parse(payload, &command))
        return;
    int commandType = 0;
    if (!platform::MemberReader(command).readInt("CommandType", &commandType)) {
        m_events->onBadMember();
        return;
    }
    if (commandType == protocol::kLoginSession) {
        SessionRecord now;
        ReadResult result;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            result = m_record.copyFrom(command);
            // The copy is taken under the same lock, so the events see the record as this command
            // left it while record() may run on another thread.
            now = m_record;
        }
        if (result != ReadResult::Ok) {
            m_events->onBadMember();
            return;
        }
        // The callbacks run on the receive thread, outside the lock.
        m_events->onNotice(now);
        // A displacement raises onDisplaced only after onNotice.
        if (now.operation == protocol::kLoggedInElsewhere)
            m_events->onDisplaced(now);
    } else if (commandType == protocol::kPushMessages) {
        // The handler gets the command's text rather than the parsed value.
        m_events->onPushMessages(platform::MemberReader::commandText(payload));
    }
}

} // namespace session

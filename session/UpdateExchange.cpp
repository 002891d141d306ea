/*
 * Runs one request and answer over a new Connection: sets its I/O timeouts, connects with its own
 * timeout, sends the request, then waits for one reply, whose command text becomes the answer. It
 * returns 0 when setup or connecting fails, and otherwise the count that receiveCommand gives.
 */
#include "session/UpdateExchange.h"

#include "platform/MemberReader.h"
#include "session/Connection.h"

namespace session {

UpdateExchange::UpdateExchange() = default;
UpdateExchange::~UpdateExchange() = default;

int UpdateExchange::run(const QString& ipv4Address, quint16 port, const QByteArray& requestText, int connectTimeoutMs,
                        int ioTimeoutMs)
{
    // Earlier results are cleared first, so a failed run leaves m_connected false and the answer
    // empty.
    m_connected = false;
    m_answer.clear();
    m_connection = std::make_unique<Connection>();
    if (!m_connection->valid() || !m_connection->setIoTimeouts(ioTimeoutMs))
        return 0;
    if (m_connection->connectTo(ipv4Address, port, connectTimeoutMs) != Connection::ConnectResult::Connected)
        return 0;
    m_connected = true;
    // A failed send shows as a receive without answer.
    m_connection->sendCommand(requestText);
    QByteArray payload;
    const int read = m_connection->receiveCommand(&payload, ioTimeoutMs);
    // The answer is filled only for a positive count. A zero or negative count leaves it empty and
    // is returned unchanged.
    if (read > 0)
        m_answer = platform::MemberReader::commandText(payload);
    return read;
}

} // namespace session

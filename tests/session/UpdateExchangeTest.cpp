/*
 * Tests the updater's single request and answer with the session service. A framed update-check
 * request goes out and one framed answer comes back. run returns the bytes received; it returns 0
 * when no connection was made or the peer closed without answering, and -1 when a connected
 * exchange failed or ran out of time. The cases run against a local dev service, whose answer, raw
 * bytes or stall are set through its control endpoint, and against bare listeners that write
 * chosen bytes and close. connected() and answer() are read after run to tell the outcomes apart.
 */
#include "tests/session/SessionTestSupport.h"

#include "session/Frame.h"
#include "session/Protocol.h"
#include "session/ReadResult.h"
#include "session/UpdateCheckAnswer.h"
#include "session/UpdateCheckRequest.h"
#include "session/UpdateExchange.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace sessiontest;

// Builds the request JSON that every case sends. Each call gives the same bytes, so the first test
// compares the received payload with a fresh call.
QByteArray request()
{
    session::UpdateCheckRequest r;
    r.clientMd5 = QStringLiteral("abc");
    r.macAddress = QStringLiteral("00-11-22-33-44-55");
    r.version = QStringLiteral("2.1.2");
    return r.toJson();
}

class UpdateExchangeAgainstDevService : public ::testing::Test
{
protected:
    // Fails the case at once when the local service did not start, so no case runs against a dead
    // port.
    void SetUp() override { ASSERT_TRUE(m_service.ok()); }
    LocalDevService m_service;
};

TEST_F(UpdateExchangeAgainstDevService, AnswersWithTheSettableUpdateAnswer)
{
    // Sets the answer the service frames and sends for the next update command; the control call
    // replies with "ok" as a boolean.
    ASSERT_TRUE(m_service
                    .post("/control/session/update",
                          parseJson("{\"Version\":\"2.2.0\",\"LowestVersion\":\"2.0\",\"UpdateUrl\":\"http://h/u.exe\","
                                    "\"UpdateLog\":\"fixes\",\"ValidateResult\":false}"))["ok"]
                    .asBool());
    session::UpdateExchange exchange;
    const int n = exchange.run(kLoopback, m_service.sessionPort(), request());
    ASSERT_GT(n, 0);
    // n counts the whole frame, which is the answer plus a 4-byte length prefix; for example, a
    // 100-byte answer gives 104.
    EXPECT_EQ(n, exchange.answer().size() + 4);
    EXPECT_TRUE(exchange.connected());
    session::UpdateCheckAnswer answer;
    ASSERT_EQ(answer.read(exchange.answer()), session::ReadResult::Ok);
    EXPECT_EQ(answer.version, QStringLiteral("2.2.0"));
    EXPECT_EQ(answer.lowestVersion, QStringLiteral("2.0"));
    EXPECT_EQ(answer.updateUrl, QStringLiteral("http://h/u.exe"));
    EXPECT_EQ(answer.updateLog, QStringLiteral("fixes"));
    EXPECT_FALSE(answer.validateResult);

    // Waits until the service has logged the command of type 2; its payload is the request exactly
    // as the exchange sent it.
    const Json::Value received = m_service.waitForCommand([](const Json::Value& c) { return c["commandType"] == 2; });
    const Json::Value sent = parseJson(received["payload"].asString());
    // request() never sets this field, so toJson adds it to every request.
    EXPECT_EQ(sent["StartUpFileName"].asString(), "kavrenup.exe");
    EXPECT_EQ(received["payload"].asString(), request().toStdString());
}

TEST_F(UpdateExchangeAgainstDevService, RawAnswerIsHandedOverAsIs)
{
    // "raw" makes the service frame these bytes unparsed: a ValidateResult given as a string where
    // a boolean belongs.
    m_service.post("/control/session/update", parseJson("{\"raw\":\"{\\\"ValidateResult\\\":\\\"yes\\\"}\\n\"}"));
    session::UpdateExchange exchange;
    ASSERT_GT(exchange.run(kLoopback, m_service.sessionPort(), request()), 0);
    // answer() is the frame's body with its trailing newline kept and the length prefix removed;
    // run does not check the members.
    EXPECT_EQ(exchange.answer(), QByteArray("{\"ValidateResult\":\"yes\"}\n"));
    session::UpdateCheckAnswer answer;
    // The string in the boolean member makes read() fail with BadMember rather than Ok.
    EXPECT_EQ(answer.read(exchange.answer()), session::ReadResult::BadMember);
}

// The updater waits 3 s for its connection and 6 s for each send and receive
// (session::protocol); the tests give the exchange one second each, so a limit costs a second.
constexpr int kTestLimitMs = 1000;

TEST_F(UpdateExchangeAgainstDevService, ListenerThatNeverAnswersGivesMinusOneAfterItsLimit)
{
    // The stalled service accepts the connection and reads, but never answers, so only the receive
    // limit ends the exchange.
    m_service.post("/control/session/stall", parseJson("{\"stall\":true}"));
    const Clock::time_point start = Clock::now();
    session::UpdateExchange exchange;
    // Both limits are set to one second; a stall after connecting gives -1, unlike a failed
    // connect, which gives 0.
    EXPECT_EQ(exchange.run(kLoopback, m_service.sessionPort(), request(), kTestLimitMs, kTestLimitMs), -1);
    const long long waited = msSince(start);
    // The accepted range runs from 900 ms up to 2500 ms: 100 ms of slack below for timer rounding
    // and 1.5 s above for a loaded machine.
    EXPECT_GE(waited, kTestLimitMs - 100);
    EXPECT_LT(waited, kTestLimitMs + 1500);
    EXPECT_TRUE(exchange.connected());
    // Nothing partial is kept when the receive runs out of time.
    EXPECT_TRUE(exchange.answer().isEmpty());
}

TEST(UpdateExchange, ClosedPortGivesZeroAtOnce)
{
    const Clock::time_point start = Clock::now();
    session::UpdateExchange exchange;
    // A refused connect fails in well under the default 3 s limit, and connected() stays false.
    EXPECT_EQ(exchange.run(kLoopback, closedPort(), request()), 0);
    EXPECT_LT(msSince(start), 500);
    EXPECT_FALSE(exchange.connected());
}

TEST(UpdateExchange, HangingConnectGivesZeroAfterItsLimit)
{
    BareListener listener(0);
    // Filling the backlog leaves the exchange's connect neither accepted nor refused, so it has to
    // run out its one-second limit.
    ASSERT_TRUE(listener.fillBacklog());
    const Clock::time_point start = Clock::now();
    session::UpdateExchange exchange;
    EXPECT_EQ(exchange.run(kLoopback, listener.port(), request(), kTestLimitMs, kTestLimitMs), 0);
    const long long waited = msSince(start);
    EXPECT_GE(waited, kTestLimitMs - 100);
    EXPECT_LT(waited, kTestLimitMs + 1500);
    EXPECT_FALSE(exchange.connected());
}

// How the one read ends when the service misbehaves after accepting.
struct PeerCase
{
    std::string name;
    QByteArray bytes; // what the service writes before closing its side
    // The row's -2 is replaced at the check by the size of bytes, which is the whole frame.
    int expected; // -2: the answer's frame size
};

class UpdateExchangePeers : public ::testing::TestWithParam<PeerCase>
{
};

TEST_P(UpdateExchangePeers, ReadOutcome)
{
    const PeerCase& row = GetParam();
    BareListener listener;
    std::thread peer([&] {
        // Waits up to 3 s for the exchange to connect; if none comes, the thread returns and only
        // run's result is checked.
        const int fd = listener.acceptOne(3000);
        if (fd < 0)
            return;
        // Reading the request first lets the exchange finish its send before the peer writes or
        // closes.
        BareListener::readSome(fd, 200); // the request
        if (!row.bytes.isEmpty())
            ::send(fd, row.bytes.constData(), static_cast<size_t>(row.bytes.size()), MSG_NOSIGNAL);
        ::shutdown(fd, SHUT_WR);
    });
    session::UpdateExchange exchange;
    const int result = exchange.run(kLoopback, listener.port(), request());
    // The join comes before the check, so the thread never outlives row and listener, which it
    // captures by reference.
    peer.join();
    EXPECT_EQ(result, row.expected == -2 ? row.bytes.size() : row.expected);
}

std::vector<PeerCase> peerCases()
{
    // The answer as the exchange expects it on the wire: a length prefix, then the JSON line.
    const QByteArray answer = session::Frame::encode("{\"Version\":\"2.1.2\"}\n");
    QByteArray badLength = answer;
    // Clearing the prefix's first byte gives the frame the zero-length row uses, which the
    // exchange rejects with -1.
    badLength[0] = '\0';
    // left(9) keeps the four prefix bytes and five body bytes, and left(2) stops inside the
    // prefix; both end with -1, while a close before any byte gives 0.
    return {
        { "ClosesWithoutAnswer", {}, 0 },
        { "AnswersThenCloses", answer, -2 },
        { "ClosesInTheMiddleOfTheAnswer", answer.left(9), -1 },
        { "SendsOnlyTwoLengthBytes", answer.left(2), -1 },
        { "AnswersWithLengthZero", badLength, -1 },
    };
}

// Names each instance after its row, so a failure shows which peer behaviour broke.
INSTANTIATE_TEST_SUITE_P(Rows, UpdateExchangePeers, ::testing::ValuesIn(peerCases()),
                         [](const ::testing::TestParamInfo<PeerCase>& param) { return param.param.name; });

} // namespace

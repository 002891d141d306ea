/*
 * Checks the session layer's command texts and readers byte for byte: login commands built from a
 * SessionRecord and a CurrentUser, the update-check request, and how SessionRecord,
 * UpdateCheckAnswer, PushMessages and NewsMessages copy members out of server JSON. Most tests are
 * gtest value-parameterised tables in which a row names its case and carries its input with the
 * exact bytes or fields expected. The reader rows fix a rule the session code keeps: members are
 * taken in the reader's own order, the first member of a wrong type stops the read with
 * ReadResult::BadMember and leaves earlier members copied and later ones untouched, and text that
 * is not JSON returns NotJson and leaves the target as it was.
 */
#include "session/BuildLoginCommand.h"
#include "session/CurrentUser.h"
#include "session/NewsMessages.h"
#include "session/Protocol.h"
#include "session/PushMessages.h"
#include "session/ReadResult.h"
#include "session/SessionRecord.h"
#include "session/UpdateCheckAnswer.h"
#include "session/UpdateCheckRequest.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace {

using session::ReadResult;
using session::SessionRecord;

// Shared by every row: the expected payloads spell these two values out literally, so changing
// either means editing every expected string in the login and update tables.
const QString kPhone = QStringLiteral("13800138000");
const QString kMac = QStringLiteral("0A-1B-2C-3D-4E-5F");

// Builds a user with the fixed phone and the given level text, applying each class pair through
// setClass in list order; setClass itself decides which ids are kept, so rows can pass ids outside
// one to five to show they are dropped.
session::CurrentUser userWith(const QString& vipLevel, std::initializer_list<std::pair<int, bool>> classes)
{
    session::CurrentUser user;
    user.phone = kPhone;
    user.vipLevel = vipLevel;
    for (const auto& [id, joined] : classes)
        user.setClass(id, joined);
    return user;
}

// One row: the record and user a login command is built from, and the exact payload expected.
struct LoginCase
{
    std::string name;
    SessionRecord record;
    session::CurrentUser user;
    // The complete command text, trailing newline included; keys appear in alphabetical order, so
    // a change in key order alone fails the row.
    QByteArray expected;
};

// Carries no state of its own; it gives TEST_P and INSTANTIATE_TEST_SUITE_P a type to bind the
// LoginCase rows to.
class LoginCommands : public ::testing::TestWithParam<LoginCase>
{
};

TEST_P(LoginCommands, ByteExact)
{
    const LoginCase& row = GetParam();
    // A plain QByteArray comparison, so spacing, member order and the final newline all count.
    EXPECT_EQ(session::BuildLoginCommand(row.record, row.user), row.expected);
}

// Stands for a login the server refused: copyFrom takes LoginId, SessionId and LoginResult false
// from the answer, then the operation is switched to forced. The built command therefore carries
// other-id, S42 and Operation 2, while LoginResult goes out as 0 and the MAC is still kMac.
SessionRecord refusedThenForced()
{
    SessionRecord record = SessionRecord::forLogin(session::protocol::kNormalLogin, kPhone, kMac);
    // The row built from this record only holds if the copy succeeds and takes the answer's
    // LoginId and SessionId.
    EXPECT_EQ(record.copyFrom(QByteArray("{\"CommandType\":3,\"Date\":\"2024-01-02 03:04:05\",\"LoginId\":\"other-id\","
                                         "\"LoginResult\":false,\"Operation\":1,\"SessionId\":\"S42\"}\n")),
              ReadResult::Ok);
    record.operation = session::protocol::kForcedLogin;
    return record;
}

std::vector<LoginCase> loginCases()
{
    // The two records differ only in their operation, which shows up as Operation 1 or 4 in the
    // payload; both go out with an empty SessionId.
    const SessionRecord first = SessionRecord::forLogin(session::protocol::kNormalLogin, kPhone, kMac);
    const SessionRecord reconnect = SessionRecord::forLogin(session::protocol::kReconnectLogin, kPhone, kMac);
    // What the rows pin down: IsVip is true only for the level text "1" ("01" and "3" give false);
    // ClassInfo lists the joined ids from one to five in ascending order and is left out entirely
    // when none is joined; in every row LoginResult is written as 0.
    return {
        { "Vip1WithClasses2And5", first, userWith(QStringLiteral("1"), { { 2, true }, { 5, true } }),
          "{\"ClassInfo\":[2,5],\"CommandType\":3,\"IsVip\":true,\"LoginId\":\"13800138000\",\"LoginResult\":0,"
          "\"MacAddress\":\"0A-1B-2C-3D-4E-5F\",\"Operation\":1,\"SessionId\":\"\",\"VipLevel\":\"1\"}\n" },
        { "Vip3WithoutClass", first, userWith(QStringLiteral("3"), {}),
          "{\"CommandType\":3,\"IsVip\":false,\"LoginId\":\"13800138000\",\"LoginResult\":0,"
          "\"MacAddress\":\"0A-1B-2C-3D-4E-5F\",\"Operation\":1,\"SessionId\":\"\",\"VipLevel\":\"3\"}\n" },
        { "ClassesPresentButNotJoinedAreLeftOut", first,
          userWith(QStringLiteral("0"), { { 1, false }, { 3, true }, { 4, false } }),
          "{\"ClassInfo\":[3],\"CommandType\":3,\"IsVip\":false,\"LoginId\":\"13800138000\",\"LoginResult\":0,"
          "\"MacAddress\":\"0A-1B-2C-3D-4E-5F\",\"Operation\":1,\"SessionId\":\"\",\"VipLevel\":\"0\"}\n" },
        { "ClassIdsOutsideOneToFiveIgnored", first,
          userWith(QStringLiteral("2"), { { 0, true }, { 2, true }, { 7, true } }),
          "{\"ClassInfo\":[2],\"CommandType\":3,\"IsVip\":false,\"LoginId\":\"13800138000\",\"LoginResult\":0,"
          "\"MacAddress\":\"0A-1B-2C-3D-4E-5F\",\"Operation\":1,\"SessionId\":\"\",\"VipLevel\":\"2\"}\n" },
        { "OnlyLevelTextOneIsVip", first, userWith(QStringLiteral("01"), {}),
          "{\"CommandType\":3,\"IsVip\":false,\"LoginId\":\"13800138000\",\"LoginResult\":0,"
          "\"MacAddress\":\"0A-1B-2C-3D-4E-5F\",\"Operation\":1,\"SessionId\":\"\",\"VipLevel\":\"01\"}\n" },
        { "ReconnectLogin", reconnect, userWith(QStringLiteral("1"), { { 1, true } }),
          "{\"ClassInfo\":[1],\"CommandType\":3,\"IsVip\":true,\"LoginId\":\"13800138000\",\"LoginResult\":0,"
          "\"MacAddress\":\"0A-1B-2C-3D-4E-5F\",\"Operation\":4,\"SessionId\":\"\",\"VipLevel\":\"1\"}\n" },
        { "ForcedLoginRepeatsTheRefusedAnswer", refusedThenForced(), userWith(QStringLiteral("3"), {}),
          "{\"CommandType\":3,\"IsVip\":false,\"LoginId\":\"other-id\",\"LoginResult\":0,"
          "\"MacAddress\":\"0A-1B-2C-3D-4E-5F\",\"Operation\":2,\"SessionId\":\"S42\",\"VipLevel\":\"3\"}\n" },
    };
}

// The lambda names each instance after its row, so row names must be unique and valid as gtest
// test names.
INSTANTIATE_TEST_SUITE_P(Rows, LoginCommands, ::testing::ValuesIn(loginCases()),
                         [](const ::testing::TestParamInfo<LoginCase>& param) { return param.param.name; });

// Members the request never sets still appear: empty strings, LowestVersion 0, the fixed
// StartUpFileName and CommandType 2.
TEST(UpdateCheckRequest, ByteExactWithProtocolFileName)
{
    session::UpdateCheckRequest request;
    request.clientMd5 = QStringLiteral("0123abcd");
    request.macAddress = kMac;
    request.version = QStringLiteral("2.1.2");
    EXPECT_EQ(request.toJson(),
              QByteArray("{\"ClientMD5\":\"0123abcd\",\"CommandType\":2,\"JsonData\":\"\",\"LowestVersion\":0,"
                         "\"MacAddress\":\"0A-1B-2C-3D-4E-5F\",\"StartUpFileName\":\"kavrenup.exe\","
                         "\"UpdateDate\":\"\",\"UpdateLog\":\"\",\"UpdateUrl\":\"\",\"Version\":\"2.1.2\"}\n"));
}

// The answer to the login and later notices: what the record holds after a copy.
struct RecordCase
{
    std::string name;
    QByteArray payload;
    ReadResult result;
    // A whole record is given as the expectation, but the test compares only six of its fields.
    SessionRecord expected;
};

class RecordCopies : public ::testing::TestWithParam<RecordCase>
{
};

// The state every copy starts from; rows that expect nothing copied compare against a fresh one of
// these.
SessionRecord requestRecord()
{
    return SessionRecord::forLogin(session::protocol::kNormalLogin, kPhone, kMac);
}

// Takes the record by value, applies the change and returns the changed copy, so a row can state
// its expectation inline.
SessionRecord with(SessionRecord record, const std::function<void(SessionRecord&)>& change)
{
    change(record);
    return record;
}

TEST_P(RecordCopies, CopiesInOrderAndStopsAtTheBadMember)
{
    const RecordCase& row = GetParam();
    // A fresh request record per row keeps one row's partial copy from reaching the next.
    SessionRecord record = requestRecord();
    // The fields are checked even when the read fails, which is how the rows show what a partial
    // read left behind.
    EXPECT_EQ(record.copyFrom(row.payload), row.result);
    EXPECT_EQ(record.commandType, row.expected.commandType);
    EXPECT_EQ(record.loginId, row.expected.loginId);
    EXPECT_EQ(record.sessionId, row.expected.sessionId);
    EXPECT_EQ(record.date, row.expected.date);
    EXPECT_EQ(record.operation, row.expected.operation);
    EXPECT_EQ(record.loginResult, row.expected.loginResult);
    // None of the payloads carries a MacAddress, so this shows only that copyFrom leaves the
    // request's MAC alone.
    EXPECT_EQ(record.macAddress, kMac) << "the MAC text is never taken from an answer";
}

std::vector<RecordCase> recordCases()
{
    // Expected record after a copy: text members L, S and D with the given operation and result;
    // loginResult is an int, so a JSON true shows as 1.
    const auto answered = [](int operation, int loginResult) {
        return with(requestRecord(), [=](SessionRecord& r) {
            r.loginId = QStringLiteral("L");
            r.sessionId = QStringLiteral("S");
            r.date = QStringLiteral("D");
            r.operation = operation;
            r.loginResult = loginResult;
        });
    };
    // The rows fix the reading order as CommandType, then the text members, then Operation, then
    // LoginResult: a text Operation keeps the request's operation 1 and result 0 although
    // LoginResult true comes later in the text. A missing LoginResult reads as 0, and any number
    // reads as 1 (7 gives 1).
    return {
        { "Accepted",
          "{\"CommandType\":3,\"Date\":\"D\",\"LoginId\":\"L\",\"LoginResult\":true,\"Operation\":1,\"SessionId\":"
          "\"S\"}",
          ReadResult::Ok, answered(1, 1) },
        { "MissingLoginResultIsRefused",
          "{\"CommandType\":3,\"Date\":\"D\",\"LoginId\":\"L\",\"Operation\":1,\"SessionId\":\"S\"}", ReadResult::Ok,
          answered(1, 0) },
        { "NumericLoginResult",
          "{\"CommandType\":3,\"Date\":\"D\",\"LoginId\":\"L\",\"LoginResult\":7,\"Operation\":3,\"SessionId\":\"S\"}",
          ReadResult::Ok, answered(3, 1) },
        { "StringOperationFailsAfterTheTextMembers",
          "{\"CommandType\":3,\"Date\":\"D\",\"LoginId\":\"L\",\"LoginResult\":true,\"Operation\":\"3\",\"SessionId\":"
          "\"S\"}",
          ReadResult::BadMember, answered(1, 0) },
        { "StringCommandTypeFailsFirst", "{\"CommandType\":\"3\",\"LoginId\":\"L\",\"Operation\":3}",
          ReadResult::BadMember, requestRecord() },
        { "ArrayLoginIdStopsAfterCommandType", "{\"CommandType\":4,\"LoginId\":[1],\"Operation\":3}",
          ReadResult::BadMember, with(requestRecord(), [](SessionRecord& r) { r.commandType = 4; }) },
        { "NotJsonLeavesTheRequest", "not json", ReadResult::NotJson, requestRecord() },
    };
}

// Same row-name rule as the login table.
INSTANTIATE_TEST_SUITE_P(Rows, RecordCopies, ::testing::ValuesIn(recordCases()),
                         [](const ::testing::TestParamInfo<RecordCase>& param) { return param.param.name; });

// Reads an answer carrying every member the reader knows; a number of members other than
// kMemberCount means one was skipped or counted twice.
TEST(UpdateCheckAnswer, ReadsEveryMember)
{
    session::UpdateCheckAnswer answer;
    EXPECT_EQ(answer.read(
                  "{\"ClientMD5\":\"m\",\"CommandType\":2,\"JsonData\":\"j\",\"LowestVersion\":\"2.0\","
                  "\"MainFileName\":\"f\",\"UpdateDate\":\"d\",\"UpdateLog\":\"log\",\"UpdateUrl\":\"http://u/p.exe\","
                  "\"ValidateResult\":true,\"Version\":\"2.2.0\"}\n"),
              ReadResult::Ok);
    // membersRead counts the members taken so far, which lets a failed read show how far it got.
    EXPECT_EQ(answer.membersRead, session::UpdateCheckAnswer::kMemberCount);
    EXPECT_EQ(answer.clientMd5, QStringLiteral("m"));
    EXPECT_EQ(answer.mainFileName, QStringLiteral("f"));
    EXPECT_EQ(answer.updateDate, QStringLiteral("d"));
    EXPECT_EQ(answer.version, QStringLiteral("2.2.0"));
    EXPECT_EQ(answer.updateLog, QStringLiteral("log"));
    EXPECT_EQ(answer.updateUrl, QStringLiteral("http://u/p.exe"));
    EXPECT_EQ(answer.lowestVersion, QStringLiteral("2.0"));
    EXPECT_TRUE(answer.validateResult);
    EXPECT_EQ(answer.commandType, 2);
    EXPECT_EQ(answer.jsonData, QStringLiteral("j"));
}

// The reader goes by its own member order, not the text's: UpdateUrl and Version come before
// LowestVersion there, so the object-valued LowestVersion stops the read at
// kMembersThroughUpdateUrl with both already copied.
TEST(UpdateCheckAnswer, WrongTypeStopsAfterTheUpdateUrlWasRead)
{
    session::UpdateCheckAnswer answer;
    EXPECT_EQ(answer.read("{\"UpdateUrl\":\"http://u\",\"Version\":\"9\",\"LowestVersion\":{\"x\":1}}"),
              ReadResult::BadMember);
    EXPECT_EQ(answer.membersRead, session::UpdateCheckAnswer::kMembersThroughUpdateUrl);
    EXPECT_EQ(answer.updateUrl, QStringLiteral("http://u"));
    EXPECT_EQ(answer.version, QStringLiteral("9"));
    EXPECT_TRUE(answer.lowestVersion.isEmpty());

    session::UpdateCheckAnswer second;
    // A number is accepted where text is expected, but the reverse is not: ValidateResult as the
    // string "true" is a bad member and stays false.
    EXPECT_EQ(second.read("{\"LowestVersion\":2,\"ValidateResult\":\"true\"}"), ReadResult::BadMember);
    EXPECT_EQ(second.lowestVersion, QStringLiteral("2")) << "a number read as text gives its JSON text";
    EXPECT_FALSE(second.validateResult);
}

// Values set before a NotJson read survive, and membersRead stays 0.
TEST(UpdateCheckAnswer, NotJsonLeavesEverything)
{
    session::UpdateCheckAnswer answer;
    answer.version = QStringLiteral("kept");
    EXPECT_EQ(answer.read("<html>"), ReadResult::NotJson);
    EXPECT_EQ(answer.version, QStringLiteral("kept"));
    EXPECT_EQ(answer.membersRead, 0);
}

// The first message carries every member the reader takes; the second carries only Id, so its
// other members keep their defaults.
TEST(PushMessages, ReadsAllMembersOfEveryMessage)
{
    session::PushMessages push;
    ASSERT_EQ(
        push.read(
            "{\"CommandType\":4,\"MessageList\":[{\"Content\":\"c\",\"Date\":\"2024\",\"Id\":7,\"Link\":\"l\","
            "\"Range\":1,\"RangeName\":\"rn\",\"Title\":\"t\",\"Type\":2,\"TypeName\":\"tn\",\"UserPhone\":\"p\"},"
            "{\"Id\":8}]}\n"),
        ReadResult::Ok);
    EXPECT_EQ(push.commandType, 4);
    // ASSERT rather than EXPECT, so messages[1] below is never read out of range.
    ASSERT_EQ(push.messages.size(), 2);
    const session::NewsMessage& m = push.messages[0];
    EXPECT_EQ(m.id, 7);
    EXPECT_EQ(m.title, QStringLiteral("t"));
    EXPECT_EQ(m.content, QStringLiteral("c"));
    EXPECT_EQ(m.link, QStringLiteral("l"));
    EXPECT_EQ(m.type, 2);
    EXPECT_EQ(m.typeName, QStringLiteral("tn"));
    EXPECT_EQ(m.range, 1);
    EXPECT_EQ(m.rangeName, QStringLiteral("rn"));
    EXPECT_EQ(m.userPhone, QStringLiteral("p"));
    EXPECT_EQ(m.date, QStringLiteral("2024"));
    EXPECT_EQ(push.messages[1].id, 8);
    EXPECT_TRUE(push.messages[1].title.isEmpty());
}

// One object is reused across reads: after the first read one message is kept, but the last read
// leaves the list empty, so a later read does not keep an earlier read's messages.
TEST(PushMessages, BadElementFailsTheCommand)
{
    session::PushMessages push;
    EXPECT_EQ(push.read("{\"CommandType\":4,\"MessageList\":[{\"Id\":1},{\"Id\":\"2\"}]}"), ReadResult::BadMember);
    EXPECT_EQ(push.messages.size(), 1) << "the messages before the bad element were read";
    // A list element that is not an object and a MessageList that is not an array are both bad
    // members; a missing MessageList is not an error.
    EXPECT_EQ(push.read("{\"CommandType\":4,\"MessageList\":[5]}"), ReadResult::BadMember);
    EXPECT_EQ(push.read("{\"CommandType\":4,\"MessageList\":{\"Id\":1}}"), ReadResult::BadMember);
    EXPECT_EQ(push.read("{\"CommandType\":4}"), ReadResult::Ok);
    EXPECT_TRUE(push.messages.isEmpty());
}

struct NewsCase
{
    const char* name;
    // Chooses which shape of text is read: an object with msgList, a bare array, or a push
    // command.
    session::NewsSource source;
    const char* text;
    ReadResult result;
    QList<int> ids; // the messages read, in order
};

// gtest calls this to print a row in failure output; without it a row would be printed as raw
// bytes.
void PrintTo(const NewsCase& c, std::ostream* os)
{
    *os << c.name;
}

class NewsSources : public ::testing::TestWithParam<NewsCase>
{
};

TEST_P(NewsSources, ReadTheirArrayAndStopAtABadElement)
{
    const NewsCase& c = GetParam();
    session::NewsMessages news;
    // The ids collected below show which elements were kept and in what order, including the ones
    // read before a bad element.
    EXPECT_EQ(news.read(c.text, c.source), c.result);
    QList<int> ids;
    for (const session::NewsMessage& m : news.messages)
        ids.append(m.id);
    EXPECT_EQ(ids, c.ids);
}

using session::NewsSource;
// Login takes msgList from an object and ignores MessageList; Script needs a top-level array, so
// an object there is NotJson; Push reads MessageList. For Script only a bad Id stops the read: the
// element whose Title is a number is kept with id 0, having no Id.
const NewsCase kNewsCases[] = {
    { "login",
      NewsSource::Login,
      R"({"userInfo":{},"msgList":[{"Id":3,"Type":1},{"Id":9}]})",
      ReadResult::Ok,
      { 3, 9 } },
    { "loginWithoutList", NewsSource::Login, R"({"userInfo":{}})", ReadResult::Ok, {} },
    { "loginReadsOnlyItsOwnArray", NewsSource::Login, R"({"MessageList":[{"Id":1}]})", ReadResult::Ok, {} },
    { "loginBadType",
      NewsSource::Login,
      R"({"msgList":[{"Id":3},{"Id":4,"Range":"x"},{"Id":5}]})",
      ReadResult::BadMember,
      { 3 } },
    { "loginListNotAnArray", NewsSource::Login, R"({"msgList":"none"})", ReadResult::BadMember, {} },
    { "script", NewsSource::Script, R"([{"Id":2,"Title":"t"},{"Id":1}])", ReadResult::Ok, { 2, 1 } },
    // The script's five members only: a Range of another type is never read.
    { "scriptIgnoresTheCarriedMembers", NewsSource::Script, R"([{"Id":2,"Range":"x"}])", ReadResult::Ok, { 2 } },
    { "scriptBadType", NewsSource::Script, R"([{"Id":2},{"Title":7.5},{"Id":3}])", ReadResult::Ok, { 2, 0, 3 } },
    { "scriptBadId", NewsSource::Script, R"([{"Id":2},{"Id":"3"}])", ReadResult::BadMember, { 2 } },
    { "scriptNotAnArray", NewsSource::Script, R"({"msgList":[{"Id":1}]})", ReadResult::NotJson, {} },
    { "scriptNotJson", NewsSource::Script, "[{", ReadResult::NotJson, {} },
    { "pushElementNotAnObject", NewsSource::Push, R"({"MessageList":[{"Id":1},"x"]})", ReadResult::BadMember, { 1 } },
};
// The row's name is a C string, so it is wrapped in std::string for gtest.
INSTANTIATE_TEST_SUITE_P(Table, NewsSources, ::testing::ValuesIn(kNewsCases),
                         [](const ::testing::TestParamInfo<NewsCase>& row) { return std::string(row.param.name); });

// setClass keeps ids one to five only; id 4 set to false is still marked present, while ids 0 and
// 7 leave no trace.
TEST(CurrentUser, ClassFlagsOnlyForIdsOneToFive)
{
    session::CurrentUser user;
    user.setClass(2, true);
    user.setClass(4, false);
    user.setClass(7, true);
    user.setClass(0, true);
    // The flags are indexed by id minus one, so class 2 lives at index 1 and class 4 at index 3.
    EXPECT_TRUE(user.classPresent[1]);
    EXPECT_TRUE(user.classJoined[1]);
    EXPECT_TRUE(user.classPresent[3]);
    EXPECT_FALSE(user.classJoined[3]);
    EXPECT_FALSE(user.hasJoined(7));
    EXPECT_FALSE(user.hasJoined(0));
    // Counting every joined flag shows that ids 0 and 7 set no slot: only class 2 is joined.
    int joined = 0;
    for (bool flag : user.classJoined)
        joined += flag ? 1 : 0;
    EXPECT_EQ(joined, 1);
}

} // namespace

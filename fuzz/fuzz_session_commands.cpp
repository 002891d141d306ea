// The readers of a received command's JSON: the LoginSession answer (session::SessionRecord),
// the PushMessages command, the update check's answer, the login page's user info
// (account::UserInfoReader, which fills session::CurrentUser and its user rights) and the
// member coercions they all stand on (platform::MemberReader). The first byte picks the
// reader, the rest is the payload. Beyond "no crash", each reader must keep its own promise
// about what a payload that does not parse, or a member of the wrong type, leaves behind.
#include "account/UserInfoReader.h"
#include "fuzz/FuzzSupport.h"
#include "platform/MemberReader.h"
#include "session/CurrentUser.h"
#include "session/PushMessages.h"
#include "session/ReadResult.h"
#include "session/SessionRecord.h"
#include "session/UpdateCheckAnswer.h"

#include <json/value.h>

#include <QByteArray>
#include <QString>

#include <array>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

using session::ReadResult;

// Text seeded into every text member before a read: a member still equal to it afterwards was not
// written by the reader.
const QString kUntouched = QStringLiteral("untouched");

// Copies the payload into a seeded record and checks, by the ReadResult, what may have changed:
// NotJson leaves the whole record, BadMember leaves loginResult, and Ok must set loginResult to 0
// or 1 and agree with a copy made from the already parsed JSON.
void readLoginAnswer(const QByteArray& payload)
{
    session::SessionRecord before;
    before.loginId = before.sessionId = before.date = before.macAddress = kUntouched;
    // 7 is neither 0 nor 1, so on Ok the check on loginResult fails unless copyFrom wrote it.
    before.loginResult = 7;
    before.operation = 8;
    before.commandType = 9;
    session::SessionRecord record = before;
    const ReadResult result = record.copyFrom(payload);
    // Checked before any branch, so every result, Ok included, must leave the MAC address as
    // seeded.
    FUZZ_CHECK(record.macAddress == kUntouched, "an answer changed the MAC address");
    if (result == ReadResult::NotJson) {
        FUZZ_CHECK(record == before, "a payload that does not parse changed the record");
        return;
    }
    if (result == ReadResult::BadMember) {
        FUZZ_CHECK(record.loginResult == before.loginResult, "a failed copy set the result");
        return;
    }
    FUZZ_CHECK(record.loginResult == 0 || record.loginResult == 1, std::to_string(record.loginResult));
    // The parsed form reads the same.
    Json::Value command;
    // A payload that copyFrom accepted must also parse with MemberReader, and copying from that
    // parsed value, from the same seed, must give Ok and an equal record; this ties the byte form
    // of copyFrom to its Json::Value form.
    FUZZ_CHECK(platform::MemberReader::parse(payload, &command), "read but does not parse");
    session::SessionRecord again = before;
    FUZZ_CHECK(again.copyFrom(command) == ReadResult::Ok && again == record, "");
}

// Compares PushMessages::read with an independent parse: the parse succeeds exactly when the
// result is not NotJson, an Ok read matches the parsed CommandType and message count, and a failed
// read holds fewer messages than the list.
void readPush(const QByteArray& payload)
{
    session::PushMessages push;
    // The seed 5 shows whether a payload that does not parse still wrote the command type.
    push.commandType = 5;
    const ReadResult result = push.read(payload);
    Json::Value command;
    const bool parses = platform::MemberReader::parse(payload, &command);
    FUZZ_CHECK(parses == (result != ReadResult::NotJson), "");
    if (!parses) {
        FUZZ_CHECK(push.messages.isEmpty() && push.commandType == 5, "");
        return;
    }
    const Json::Value& list = command["MessageList"];
    int commandType = 0;
    // The check's own reading of CommandType, through the same coercions the command uses.
    const bool typeRead = platform::MemberReader(command).readInt("CommandType", &commandType);
    // Zero when MessageList is absent or not an array; for example "MessageList": {} gives 0.
    const qsizetype elements = list.isArray() ? static_cast<qsizetype>(list.size()) : 0;
    // On Ok a missing list (null, zero messages) is allowed, but any other non-array list must not
    // have given Ok.
    if (result == ReadResult::Ok) {
        FUZZ_CHECK(typeRead && push.commandType == commandType && (list.isNull() || list.isArray())
                       && push.messages.size() == elements,
                   "messages " + std::to_string(push.messages.size()) + " of " + std::to_string(elements));
    } else if (!typeRead || !list.isArray()) {
        // A bad type or a list that is not an array must stop the read before any message is
        // added.
        FUZZ_CHECK(push.messages.isEmpty(), "messages of a command without a list");
    } else {
        // The element that failed and those after it are not in the list.
        FUZZ_CHECK(push.messages.size() < elements, "a failed command read every message");
    }
}

// Seeds every member of an answer, reads the payload, and checks that membersRead counts the
// members read in order: Ok exactly when all were read, none read when it is not JSON, and every
// member from the failing one on still holds its seed.
void readUpdateAnswer(const QByteArray& payload)
{
    session::UpdateCheckAnswer before;
    // Pointers let one loop seed the seven text members; jsonData, commandType and validateResult
    // are seeded one by one below.
    QString* texts[] = { &before.clientMd5, &before.mainFileName, &before.updateDate,   &before.version,
                         &before.updateLog, &before.updateUrl,    &before.lowestVersion };
    for (QString* t : texts)
        *t = kUntouched;
    before.jsonData = kUntouched;
    before.commandType = 9;
    before.validateResult = true;
    session::UpdateCheckAnswer answer = before;
    const ReadResult result = answer.read(payload);
    // membersRead is the start index of the loop below, so it must stay within 0 to kMemberCount
    // for that loop to stay inside the array.
    FUZZ_CHECK(answer.membersRead >= 0 && answer.membersRead <= session::UpdateCheckAnswer::kMemberCount,
               std::to_string(answer.membersRead));
    // A partial read, say 3 members, must not be Ok, and an Ok read must have counted every
    // member.
    FUZZ_CHECK((result == ReadResult::Ok) == (answer.membersRead == session::UpdateCheckAnswer::kMemberCount), "");
    if (result == ReadResult::NotJson)
        FUZZ_CHECK(answer.membersRead == 0, "");
    // The member that failed and every member after it keep their values.
    const std::array<bool, session::UpdateCheckAnswer::kMemberCount> unchanged = { answer.clientMd5 == kUntouched,
                                                                                   answer.mainFileName == kUntouched,
                                                                                   answer.updateDate == kUntouched,
                                                                                   answer.version == kUntouched,
                                                                                   answer.updateLog == kUntouched,
                                                                                   answer.updateUrl == kUntouched,
                                                                                   answer.lowestVersion == kUntouched,
                                                                                   answer.validateResult,
                                                                                   answer.commandType == 9,
                                                                                   answer.jsonData == kUntouched };
    // With membersRead 3, version and every member after it (updateLog through jsonData) must
    // still hold their seeds, while clientMd5, mainFileName and updateDate may have changed.
    for (int i = answer.membersRead; i < session::UpdateCheckAnswer::kMemberCount; ++i)
        FUZZ_CHECK(unchanged[static_cast<std::size_t>(i)], "member " + std::to_string(i) + " changed after a failure");
}

bool sameUser(const session::CurrentUser& a, const session::CurrentUser& b)
{
    // The rights are compared by count alone.
    return a.id == b.id && a.phone == b.phone && a.headImageUrl == b.headImageUrl && a.coins == b.coins
        && a.password == b.password && a.vipLevel == b.vipLevel && a.classPresent == b.classPresent
        && a.classJoined == b.classJoined && a.pendingMessageList == b.pendingMessageList
        && a.hasPendingMessages == b.hasPendingMessages && a.userRights.size() == b.userRights.size();
}

// Reads a payload into a seeded user: a read that fails changes nothing; one that succeeds leaves
// the level as seeded or makes it a number, never has a class joined but not present, keeps the
// pending flag in step with the list, and drops no right.
void readUserInfo(const QByteArray& payload)
{
    session::CurrentUser before;
    before.id = before.phone = before.headImageUrl = before.coins = before.password = kUntouched;
    // The seed is no number, so after a success the level either was not touched or was replaced
    // by a number.
    before.vipLevel = QStringLiteral("not a level");
    before.setClass(2, true);
    before.setClass(4, false);
    // With the flag set and "earlier" seeded, a successful read that keeps both passes only if the
    // payload's command text is "earlier", so a success must in practice rewrite the pending list.
    before.pendingMessageList = "earlier";
    before.hasPendingMessages = true;
    before.userRights.append({ kUntouched, 1, kUntouched });
    session::CurrentUser user = before;
    if (!account::UserInfoReader::read(payload, user)) {
        FUZZ_CHECK(sameUser(user, before), "text that does not parse changed the user");
        return;
    }
    bool isNumber = false;
    user.vipLevel.toInt(&isNumber);
    FUZZ_CHECK(user.vipLevel == before.vipLevel || isNumber, fuzz::text(user.vipLevel));
    // Walks classJoined's length and indexes classPresent with the same i, so the two must be
    // equally long.
    for (std::size_t i = 0; i < user.classJoined.size(); ++i)
        FUZZ_CHECK(user.classPresent[i] || !user.classJoined[i], "a class joined but not present");
    FUZZ_CHECK(user.hasPendingMessages == !user.pendingMessageList.isEmpty(), "");
    if (user.hasPendingMessages)
        FUZZ_CHECK(user.pendingMessageList == platform::MemberReader::commandText(payload), "");
    // Rights may be added; with one seeded right, a successful read must leave at least one.
    FUZZ_CHECK(user.userRights.size() >= before.userRights.size(), "rights were dropped");
}

// The coercions of platform::MemberReader, member by member: what each type reads as, and that
// a mismatch leaves the output as it was.
void readMembers(const QByteArray& payload)
{
    Json::Value root;
    // A payload that does not parse is skipped, as the checks here are only about member reads.
    if (!platform::MemberReader::parse(payload, &root))
        return;
    FUZZ_CHECK(root.isObject(), "parse gave something that is not an object");
    const platform::MemberReader reader(root);
    int checked = 0;
    for (const std::string& name : root.getMemberNames()) {
        // At most 32 members are checked per input, bounding the work for a payload with many
        // members.
        if (++checked > 32)
            break;
        // The reader takes names as C strings.
        if (name.find('\0') != std::string::npos)
            continue;
        const Json::Value& value = root[name];
        QString textOut = kUntouched;
        // Each seed stands out from what a failed read should leave, so a read that reports
        // failure but still wrote is caught.
        int intOut = INT_MIN + 7;
        bool boolOut = true;
        Json::Value arrayOut(42);
        // All four readers run on the same member, so each JSON type is checked against every
        // coercion.
        const bool textOk = reader.readText(name.c_str(), &textOut);
        const bool intOk = reader.readInt(name.c_str(), &intOut);
        const bool boolOk = reader.readBool(name.c_str(), &boolOut);
        const bool arrayOk = reader.readArray(name.c_str(), &arrayOut);
        if (!textOk)
            FUZZ_CHECK(textOut == kUntouched, "a failed text read wrote");
        if (!intOk)
            FUZZ_CHECK(intOut == INT_MIN + 7, "a failed int read wrote");
        if (!boolOk)
            FUZZ_CHECK(boolOut, "a failed bool read wrote");
        if (!arrayOk)
            FUZZ_CHECK(arrayOut == Json::Value(42), "a failed array read wrote");
        switch (value.type()) {
        // Null reads as a success everywhere: a null text, 0, false and an empty array.
        case Json::nullValue:
            FUZZ_CHECK(textOk && textOut.isNull() && intOk && intOut == 0 && boolOk && !boolOut && arrayOk
                           && arrayOut.isArray() && arrayOut.empty(),
                       name);
            break;
        // A string reads only as text; "12", for one, must fail readInt.
        case Json::stringValue:
            FUZZ_CHECK(textOk && !intOk && !boolOk && !arrayOk, name);
            break;
        case Json::booleanValue:
            FUZZ_CHECK(textOk && textOut == (value.asBool() ? QLatin1String("true") : QLatin1String("false")) && intOk
                           && intOut == (value.asBool() ? 1 : 0) && boolOk && boolOut == value.asBool() && !arrayOk,
                       name);
            break;
        // readInt succeeds only when the value fits an int: 3000000000 reads as text and bool but
        // fails readInt.
        case Json::intValue:
        case Json::uintValue:
            FUZZ_CHECK(textOk && textOut == QString::fromStdString(value.asString()) && intOk == value.isInt() && boolOk
                           && !arrayOk,
                       name);
            if (intOk)
                FUZZ_CHECK(intOut == value.asInt(), name);
            break;
        // A real succeeds as int when inside int's range and truncates toward zero: 2.9 gives 2,
        // -2.9 gives -2, and 1e10 fails.
        case Json::realValue: {
            FUZZ_CHECK(textOk && boolOk && boolOut == (value.asDouble() != 0.0) && !arrayOk, name);
            const double number = value.asDouble();
            const bool fits = number >= static_cast<double>(INT_MIN) && number <= static_cast<double>(INT_MAX);
            FUZZ_CHECK(intOk == fits, name);
            if (intOk)
                FUZZ_CHECK(intOut == static_cast<int>(std::trunc(number)), name);
            break;
        }
        // An array is read only by readArray, which must copy it whole.
        case Json::arrayValue:
            FUZZ_CHECK(!textOk && !intOk && !boolOk && arrayOk && arrayOut == value, name);
            break;
        case Json::objectValue:
            FUZZ_CHECK(!textOk && !intOk && !boolOk && !arrayOk, name);
            break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray payload(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    // Selector bytes 4, 9, 14 and so on, like every value with remainder 4, go to readMembers.
    switch (data[0] % 5) {
    case 0:
        readLoginAnswer(payload);
        break;
    case 1:
        readPush(payload);
        break;
    case 2:
        readUpdateAnswer(payload);
        break;
    case 3:
        readUserInfo(payload);
        break;
    default:
        readMembers(payload);
        break;
    }
    return 0;
}

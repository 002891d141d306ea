/*
 * Builds and updates the session record. forLogin fills a fresh login request, copyFrom overwrites
 * its members from a LoginSession command, and equality compares every stored member, including
 * the MAC address.
 */
#include "session/SessionRecord.h"

#include "platform/MemberReader.h"
#include "session/Protocol.h"
#include "session/ReadResult.h"

#include <json/value.h>

namespace session {

SessionRecord SessionRecord::forLogin(int operation, const QString& phone, const QString& macAddress)
{
    SessionRecord record;
    record.operation = operation;
    record.commandType = protocol::kLoginSession;
    record.loginId = phone;
    // A request starts unaccepted; the answer's LoginResult sets this member later.
    record.loginResult = 0;
    record.macAddress = macAddress;
    return record;
}

ReadResult SessionRecord::copyFrom(const Json::Value& command)
{
    const platform::MemberReader reader(command);
    bool accepted = false;
    // The members are read in order and reading stops at the first mismatch; members read before
    // it are already overwritten. MacAddress is not read, so it keeps the request's value.
    const bool ok = reader.readInt("CommandType", &commandType) && reader.readText("LoginId", &loginId)
        && reader.readText("SessionId", &sessionId) && reader.readText("Date", &date)
        && reader.readInt("Operation", &operation) && reader.readBool("LoginResult", &accepted);
    if (!ok)
        return ReadResult::BadMember;
    // The boolean is stored as a number: true becomes 1 and false becomes 0.
    loginResult = accepted ? 1 : 0;
    return ReadResult::Ok;
}

ReadResult SessionRecord::copyFrom(const QByteArray& payload)
{
    Json::Value command;
    // Text that does not parse gives NotJson and leaves the record untouched.
    if (!platform::MemberReader::parse(payload, &command))
        return ReadResult::NotJson;
    return copyFrom(command);
}

bool SessionRecord::operator==(const SessionRecord& other) const
{
    return loginId == other.loginId && sessionId == other.sessionId && date == other.date
        && loginResult == other.loginResult && operation == other.operation && commandType == other.commandType
        && macAddress == other.macAddress;
}

} // namespace session

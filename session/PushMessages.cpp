/*
 * Reads a PushMessages command: CommandType must read as a number and MessageList as an array,
 * then each element follows the Push rules of NewsMessages. The list is cleared first.
 */
#include "session/PushMessages.h"

#include "platform/MemberReader.h"
#include "session/NewsMessages.h"
#include "session/ReadResult.h"

#include <json/value.h>

namespace session {

ReadResult PushMessages::read(const QByteArray& payload)
{
    messages.clear();
    Json::Value command;
    if (!platform::MemberReader::parse(payload, &command))
        return ReadResult::NotJson;
    const platform::MemberReader reader(command);
    Json::Value list;
    if (!reader.readInt("CommandType", &commandType) || !reader.readArray("MessageList", &list))
        return ReadResult::BadMember;
    return NewsMessages::readElements(list, NewsSource::Push, &messages);
}

} // namespace session

/*
 * Reads news messages from JSON for three sources. Push and Login texts are objects that hold the
 * array under their own member name, while Script text is the array itself. Each element goes
 * through readElement, which reads the five common members and, except for Script, the five
 * others. Reading stops at the first mismatch.
 */
#include "session/NewsMessages.h"

#include "platform/JsonReader.h"
#include "platform/MemberReader.h"
#include "session/ReadResult.h"

#include <json/value.h>

namespace session {

namespace {

bool readElement(const Json::Value& element, NewsSource source, NewsMessage* message)
{
    // A member of something that is not an object is a mismatch, so an element that is a
    // number or a string fails here too; a null element reads as an empty message.
    const platform::MemberReader item(element);
    const bool common = item.readInt("Id", &message->id) && item.readText("Title", &message->title)
        && item.readText("Content", &message->content) && item.readText("Link", &message->link)
        && item.readText("TypeName", &message->typeName);
    if (!common || source == NewsSource::Script)
        return common;
    return item.readInt("Type", &message->type) && item.readInt("Range", &message->range)
        && item.readText("RangeName", &message->rangeName) && item.readText("UserPhone", &message->userPhone)
        && item.readText("Date", &message->date);
}

} // namespace

ReadResult NewsMessages::readElements(const Json::Value& array, NewsSource source, QList<NewsMessage>* out)
{
    // An absent or null member reads as an empty list with Ok; any other value that is not an
    // array is a mismatch.
    if (!array.isArray())
        return array.isNull() ? ReadResult::Ok : ReadResult::BadMember;
    for (const Json::Value& element : array) {
        NewsMessage message;
        if (!readElement(element, source, &message))
            return ReadResult::BadMember;
        out->append(message);
    }
    return ReadResult::Ok;
}

ReadResult NewsMessages::read(const QByteArray& text, NewsSource source)
{
    // The list is cleared first, so a failed read never keeps the messages of an earlier text.
    messages.clear();
    Json::Value root;
    if (source == NewsSource::Script) {
        if (!platform::JsonReader::parse(text, &root) || !root.isArray())
            return ReadResult::NotJson;
        return readElements(root, source, &messages);
    }
    if (!platform::MemberReader::parse(text, &root))
        return ReadResult::NotJson;
    Json::Value list;
    // The member name follows the source: "MessageList" for Push and "msgList" for Login.
    if (!platform::MemberReader(root).readArray(source == NewsSource::Push ? "MessageList" : "msgList", &list))
        return ReadResult::BadMember;
    return readElements(list, source, &messages);
}

} // namespace session

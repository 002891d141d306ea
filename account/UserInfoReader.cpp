/*
 * Parses the login reply's JSON into a CurrentUser. The profile fields, VIP level and class list
 * come from root "userInfo"."Data", and pending messages and rights come from the root arrays
 * "msgList" and "userRight". A missing or wrongly typed container reads as an empty one, so only a
 * document that does not parse at all makes read fail.
 */
#include "account/UserInfoReader.h"

#include "platform/MemberReader.h"
#include "session/CurrentUser.h"

#include <json/json.h>

namespace account {

using platform::MemberReader;

namespace {

// Returns a static empty object when the parent is not an object or the member is absent or not an
// object, so chained lookups such as userInfo.Data need no checks and the returned reference stays
// valid after the call.
const Json::Value& objectMember(const Json::Value& object, const char* name)
{
    static const Json::Value empty(Json::objectValue);
    if (!object.isObject())
        return empty;
    const Json::Value& v = object[name];
    return v.isObject() ? v : empty;
}

// Same as objectMember but for arrays: a wrong type or absence yields a static empty array, so
// looping over it does nothing.
const Json::Value& arrayMember(const Json::Value& object, const char* name)
{
    static const Json::Value empty(Json::arrayValue);
    if (!object.isObject())
        return empty;
    const Json::Value& v = object[name];
    return v.isArray() ? v : empty;
}

} // namespace

bool UserInfoReader::read(const QByteArray& userInfoJson, session::CurrentUser& user)
{
    Json::Value root;
    if (!MemberReader::parse(userInfoJson, &root))
        return false;

    // Without "userInfo" or "Data" this is the empty object, and every reader call below finds no
    // member.
    const Json::Value& data = objectMember(objectMember(root, "userInfo"), "Data");
    const MemberReader reader(data);
    reader.readText("Id", &user.id);
    reader.readText("Phone", &user.phone);
    reader.readText("HeadImageUrl", &user.headImageUrl);
    reader.readText("Coins", &user.coins);
    reader.readText("Password", &user.password);
    // VipLevel is read as a number and stored as decimal text, so 3 becomes "3"; when it does not
    // read as an int, vipLevel is not assigned.
    int vipLevel = 0;
    if (reader.readInt("VipLevel", &vipLevel))
        user.vipLevel = QString::number(vipLevel);

    // The class list describes this user only: another user's classes must not linger.
    user.classPresent.fill(false);
    user.classJoined.fill(false);
    for (const Json::Value& entry : arrayMember(data, "ClassInfo")) {
        if (!entry.isObject())
            continue;
        const MemberReader classReader(entry);
        int id = 0;
        bool joined = false;
        // An entry counts only when both Id and HasJoined read; an entry lacking either is
        // skipped.
        if (classReader.readInt("Id", &id) && classReader.readBool("HasJoined", &joined))
            user.setClass(id, joined);
    }

    // A non-empty msgList stores the command text of the whole reply; an empty or absent one
    // clears the pending state, so an earlier user's messages do not remain.
    if (arrayMember(root, "msgList").size() > 0) {
        user.pendingMessageList = MemberReader::commandText(userInfoJson);
        user.hasPendingMessages = true;
    } else {
        user.pendingMessageList.clear();
        user.hasPendingMessages = false;
    }

    for (const Json::Value& entry : arrayMember(root, "userRight")) {
        if (!entry.isObject())
            continue;
        const MemberReader rightReader(entry);
        session::UserRight right;
        // A right is added only when Name, Action and LinkUrl all read.
        if (rightReader.readText("Name", &right.name) && rightReader.readInt("Action", &right.action)
            && rightReader.readText("LinkUrl", &right.linkUrl))
            user.userRights.append(right);
    }
    // True once the document parses, however many members were missing.
    return true;
}

} // namespace account

/*
 * Parses the JSON texts that pages send the user panel and copies each member that reads with the
 * right type into the shared user or into out-parameters. MemberReader reports whether each member
 * had the expected type. These results are folded into one Ok or BadMember, so a partly wrong text
 * still applies its good members.
 */
#include "shell/UserPanelTexts.h"

#include "platform/MemberReader.h"
#include "session/ReadResult.h"
#include "session/SharedUser.h"

#include <json/value.h>

namespace shell {

session::ReadResult UserPanelTexts::readUserInfo(const QByteArray& json, session::SharedUser& user)
{
    Json::Value root;
    if (!platform::MemberReader::parse(json, &root))
        return session::ReadResult::NotJson;
    // userInfo.Data; a userInfo of another type stands in for it, so that every read fails.
    const Json::Value info = root.get("userInfo", Json::Value());
    // If userInfo is an object, its Data is read. Otherwise userInfo itself, which is null when
    // absent, goes to the reader.
    const Json::Value data = info.isObject() ? info.get("Data", Json::Value()) : info;
    const platform::MemberReader reader(data);
    // A member of the wrong type is left out; the others still count.
    bool whole = true;
    // Each read's result passes through unchanged while any failure is recorded in whole, so one
    // bad member makes the result BadMember without stopping the other reads.
    const auto read = [&whole](bool ok) {
        whole = whole && ok;
        return ok;
    };
    user.modify([&](session::CurrentUser& current) {
        QString text;
        int number = 0;
        bool flag = false;
        if (read(reader.readText("HeadImageUrl", &text)))
            current.headImageUrl = text;
        if (read(reader.readText("Coins", &text)))
            current.coins = text;
        read(reader.readBool("IsVip", &flag));
        // VipLevel arrives as a number and is stored as text, so 3 becomes "3".
        if (read(reader.readInt("VipLevel", &number)))
            current.vipLevel = QString::number(number);
        Json::Value classes;
        if (read(reader.readArray("ClassInfo", &classes))) {
            for (const Json::Value& element : classes) {
                const platform::MemberReader item(element);
                int id = 0;
                bool joined = false;
                // The && short-circuits: a bad ClassId skips the HasJoined read, and the class is
                // set only when both members read.
                if (read(item.readInt("ClassId", &id) && item.readBool("HasJoined", &joined)))
                    current.setClass(id, joined);
            }
        }
    });
    return whole ? session::ReadResult::Ok : session::ReadResult::BadMember;
}

session::ReadResult UserPanelTexts::readTopData(const QByteArray& json, int* level, int* score)
{
    Json::Value root;
    if (!platform::MemberReader::parse(json, &root))
        return session::ReadResult::NotJson;
    const platform::MemberReader reader(root);
    int readLevel = 0;
    int readScore = 0;
    // Both members are read into locals first, so a failure on either leaves the caller's values
    // unchanged.
    if (!reader.readInt("VipLevel", &readLevel) || !reader.readInt("Score", &readScore))
        return session::ReadResult::BadMember;
    *level = readLevel;
    *score = readScore;
    return session::ReadResult::Ok;
}

} // namespace shell

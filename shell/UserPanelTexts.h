#pragma once

#include <QByteArray>

namespace session {
class SharedUser;
enum class ReadResult;
} // namespace session

namespace shell {

// The JSON texts pages send the user panel (RefreshUserInfo, SetTopData), read apart from the
// panel's widgets.
class UserPanelTexts
{
public:
    // {"userInfo":{"Data":{…}}}: "HeadImageUrl", "Coins", "VipLevel" and the classes of
    // "ClassInfo" ("ClassId", "HasJoined") go into the user, under the user's lock (the text is
    // parsed before it is taken). A "userInfo" of another type stands in for "Data", so that
    // every read fails. A member of the wrong type is left out and the others still count
    // (BadMember); a text that does not parse changes nothing (NotJson).
    static session::ReadResult readUserInfo(const QByteArray& json, session::SharedUser& user);

    // {"VipLevel": n, "Score": n}. NotJson or BadMember (either member of the wrong type) leave
    // *level and *score as they were.
    static session::ReadResult readTopData(const QByteArray& json, int* level, int* score);
};

} // namespace shell

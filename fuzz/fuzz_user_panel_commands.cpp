// The user panel's commands from pages, from the bridge call to what the panel reads: the page's
// call goes through the dispatcher and the command table (CB_CustomFunction(text, 2, 4) is
// refreshUserInfo, (n, 3, 4) setCoins, SetTopData(text) setTopData), and the command's text
// through the panel's readers (shell::UserPanelTexts). The first byte picks the command, the
// rest is its argument. Rules: the reader changes only what the page may change (never the
// phone, id, password or rights), a text that does not parse changes nothing, a class once
// present stays present, the level is a number, and what a reader accepts is what the text says.
#include "browser/ClientV8ExtensionHandler.h"
#include "browser/ScriptCommand.h"
#include "browser/ScriptCommandSink.h"
#include "browser/ScriptValue.h"
#include "fuzz/FuzzSupport.h"
#include "platform/MemberReader.h"
#include "session/CurrentUser.h"
#include "session/ReadResult.h"
#include "session/SharedUser.h"
#include "shell/UserPanelTexts.h"

#include <QList>
#include <QVariant>

#include <json/value.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

using browser::ScriptValue;
using session::ReadResult;

// Records every command the handler sends, whether through runNow or post, so commandOf can count
// them whichever path a command takes; runNow answers with an empty QVariant.
class RecordingSink : public browser::ScriptCommandSink
{
public:
    QVariant runNow(const browser::ScriptCommand& command) override
    {
        received.append(command);
        return {};
    }
    void post(const browser::ScriptCommand& command) override { received.append(command); }

    QList<browser::ScriptCommand> received;
};

// The one command a call gives.
browser::ScriptCommand commandOf(const char* function, const browser::ScriptArgs& args, const char* expected)
{
    RecordingSink sink;
    browser::ClientV8ExtensionHandler(sink).execute(QString::fromLatin1(function), args);
    // The call must give exactly one command, under the name the command table maps it to.
    FUZZ_CHECK(sink.received.size() == 1 && sink.received.first().name == QLatin1String(expected),
               std::string(function) + " did not give " + expected);
    return sink.received.first();
}

// A user with known values, one right and two classes, so the checks can tell what a reader
// changed.
session::CurrentUser startUser()
{
    session::CurrentUser user;
    user.id = QStringLiteral("42");
    user.phone = QStringLiteral("13800000001");
    user.password = QStringLiteral("kavren123");
    user.coins = QStringLiteral("1280");
    user.headImageUrl = QStringLiteral("https://img.test/h.png");
    user.vipLevel = QStringLiteral("1");
    user.setClass(2, true);
    user.setClass(5, false);
    user.userRights = { { QStringLiteral("FAQ"), 1, QStringLiteral("https://help.test/faq") } };
    return user;
}

// Sends the text as refreshUserInfo, reads it into a shared user, and checks which members may
// change, that text which does not parse changes nothing, and that a parsed text gives a numeric
// level, keeps every class present and sets a text balance.
void refreshUserInfo(const QString& text)
{
    const browser::ScriptCommand command
        = commandOf("CB_CustomFunction", { ScriptValue::string(text), ScriptValue::number(2), ScriptValue::number(4) },
                    "refreshUserInfo");
    const QByteArray json = command.text("userInfo").toUtf8();
    // The command must carry the page's text byte for byte, so the reader sees what the page sent.
    FUZZ_CHECK(json == text.toUtf8(), "the command changed the page's text");

    const session::CurrentUser before = startUser();
    session::SharedUser shared;
    // The reader works on a SharedUser, so the start user is set in before it and taken out after.
    shared.set(before);
    const ReadResult result = shell::UserPanelTexts::readUserInfo(json, shared);
    const session::CurrentUser after = shared.get();
    // Checked before any branch: no text, parsed or not, may change these members.
    FUZZ_CHECK(after.id == before.id && after.phone == before.phone && after.password == before.password
                   && after.userRights.size() == before.userRights.size()
                   && after.pendingMessageList == before.pendingMessageList,
               "the page changed what it may not");
    Json::Value root;
    const bool parses = platform::MemberReader::parse(json, &root);
    FUZZ_CHECK(parses == (result != ReadResult::NotJson), "");
    if (!parses) {
        FUZZ_CHECK(after.coins == before.coins && after.headImageUrl == before.headImageUrl
                       && after.vipLevel == before.vipLevel && after.classPresent == before.classPresent
                       && after.classJoined == before.classJoined,
                   "a text that does not parse changed the user");
        return;
    }
    bool isNumber = false;
    after.vipLevel.toInt(&isNumber);
    // The start level "1" is already a number, so keeping it passes too.
    FUZZ_CHECK(isNumber, "level " + fuzz::text(after.vipLevel));
    for (std::size_t i = 0; i < after.classPresent.size(); ++i) {
        // A class present before the read must still be present after it.
        FUZZ_CHECK(after.classPresent[i] || !before.classPresent[i], "a class went away");
        FUZZ_CHECK(after.classPresent[i] || !after.classJoined[i], "a class joined but not present");
    }
    // A text balance in userInfo.Data is the balance.
    const Json::Value& info = root["userInfo"];
    static const char kCoins[] = "Coins";
    const Json::Value* coins
        = info.isObject() && info["Data"].isObject() ? info["Data"].find(kCoins, kCoins + sizeof kCoins - 1) : nullptr;
    if (coins && coins->isString())
        FUZZ_CHECK(after.coins == QString::fromStdString(coins->asString()), fuzz::text(after.coins));
}

// Sends the text as setTopData and reads the command's "data" into seeded level and score; a read
// that is not Ok leaves both seeds, and an Ok read gives each integer member's value.
void setTopData(const QString& text)
{
    const browser::ScriptCommand command = commandOf("SetTopData", { ScriptValue::string(text) }, "setTopData");
    int level = -7;
    int score = -8;
    const ReadResult result = shell::UserPanelTexts::readTopData(command.text("data").toUtf8(), &level, &score);
    Json::Value root;
    // Parses the page's own text, so the command's copy is checked against what the page sent.
    const bool parses = platform::MemberReader::parse(text.toUtf8(), &root);
    FUZZ_CHECK(parses == (result != ReadResult::NotJson), "");
    if (result != ReadResult::Ok) {
        FUZZ_CHECK(level == -7 && score == -8, "a failed read changed the level or score");
        return;
    }
    const Json::Value& vip = root["VipLevel"];
    const Json::Value& points = root["Score"];
    // A VipLevel or Score that is not an int is not checked here.
    if (vip.isInt())
        FUZZ_CHECK(level == vip.asInt(), std::to_string(level));
    if (points.isInt())
        FUZZ_CHECK(score == points.asInt(), std::to_string(score));
}

// Sends up to the first eight argument bytes as a double, so any bit pattern, NaN and the
// infinities included, reaches setCoins; bytes the input lacks stay zero.
void setCoins(const std::uint8_t* data, std::size_t size)
{
    double number = 0;
    std::memcpy(&number, data, std::min(size, sizeof number));
    const browser::ScriptCommand command
        = commandOf("CB_CustomFunction",
                    { ScriptValue::number(number), ScriptValue::number(3), ScriptValue::number(4) }, "setCoins");
    // The coins text must be the decimal of the number's own toInt conversion, whatever that gives
    // for NaN or a value out of range.
    FUZZ_CHECK(command.text("coins") == QString::number(ScriptValue::number(number).toInt()),
               fuzz::text(command.text("coins")));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The argument is decoded from UTF-8, so bytes that are not valid UTF-8 reach the commands as
    // already decoded text.
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    switch (data[0] % 3) {
    case 0:
        refreshUserInfo(text);
        break;
    case 1:
        setTopData(text);
        break;
    default:
        // setCoins takes the raw bytes rather than the decoded text, so every bit pattern of the
        // double can be reached.
        setCoins(data + 1, size - 1);
        break;
    }
    return 0;
}

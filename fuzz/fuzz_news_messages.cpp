// The three ways news messages arrive (session::NewsMessages), read the way the shell's news
// popups read them (shell::NewsPopups): a PushMessages command's "MessageList", the login
// page's user info with its "msgList" (handed over by the login step, account::UserInfoReader),
// and a page's ShowMessage argument (Base64 of a UTF-8 JSON array). The first byte picks the
// source (and for ShowMessage whether the rest is the argument itself or the JSON to encode).
// Rules: NotJson means no message; every message read is one element of the source's array, in
// order, up to the first element that cannot be read; the push command's own reader gives the
// same messages; the login hand-over keeps exactly the text the popups read again.
#include "account/UserInfoReader.h"
#include "fuzz/FuzzSupport.h"
#include "platform/JsonReader.h"
#include "platform/MemberReader.h"
#include "session/CurrentUser.h"
#include "session/NewsMessage.h"
#include "session/NewsMessages.h"
#include "session/PushMessages.h"
#include "session/ReadResult.h"

#include <QByteArray>

#include <json/value.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <tuple>

namespace {

using session::NewsMessage;
using session::NewsMessages;
using session::NewsSource;
using session::ReadResult;

auto fields(const NewsMessage& m)
{
    return std::tie(m.id, m.title, m.content, m.link, m.type, m.typeName, m.range, m.rangeName, m.userPhone, m.date);
}

bool same(const QList<NewsMessage>& a, const QList<NewsMessage>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const NewsMessage& x, const NewsMessage& y) { return fields(x) == fields(y); });
}

// The array a source keeps its messages in, found apart from NewsMessages; null when there is
// none to read.
Json::Value arrayOf(const QByteArray& text, NewsSource source)
{
    Json::Value root;
    if (source == NewsSource::Script)
        return platform::JsonReader::parse(text, &root) && root.isArray() ? root : Json::Value();
    if (!platform::MemberReader::parse(text, &root))
        return Json::Value();
    const Json::Value& list = root[source == NewsSource::Push ? "MessageList" : "msgList"];
    return list.isArray() ? list : Json::Value();
}

void checkRead(const QByteArray& text, NewsSource source, const NewsMessages& news, ReadResult result)
{
    const Json::Value array = arrayOf(text, source);
    if (result == ReadResult::NotJson) {
        FUZZ_CHECK(news.messages.isEmpty(), "messages from a text that does not parse");
        return;
    }
    const qsizetype elements = array.isArray() ? static_cast<qsizetype>(array.size()) : 0;
    if (result == ReadResult::Ok)
        FUZZ_CHECK(news.messages.size() == elements,
                   std::to_string(news.messages.size()) + " messages of " + std::to_string(elements));
    else
        FUZZ_CHECK(news.messages.size() < elements || elements == 0, "a failed read kept every message");
    for (qsizetype i = 0; i < news.messages.size(); ++i) {
        const Json::Value& element = array[static_cast<Json::ArrayIndex>(i)];
        const NewsMessage& m = news.messages[i];
        FUZZ_CHECK(element.isObject() || element.isNull(), "message " + std::to_string(i) + " from a non-object");
        const Json::Value& id = element.isObject() ? element["Id"] : element;
        if (id.isInt())
            FUZZ_CHECK(m.id == id.asInt(), "message " + std::to_string(i) + " id " + std::to_string(m.id));
        const Json::Value& title = element.isObject() ? element["Title"] : element;
        if (title.isString())
            FUZZ_CHECK(m.title == QString::fromStdString(title.asString()), "message " + std::to_string(i) + " title");
        if (source == NewsSource::Script)
            FUZZ_CHECK(m.type == 0 && m.range == 0 && m.rangeName.isNull() && m.userPhone.isNull() && m.date.isNull(),
                       "a page's message carries members it does not read");
    }
}

void readPush(const QByteArray& command)
{
    NewsMessages news;
    const ReadResult result = news.read(command, NewsSource::Push);
    checkRead(command, NewsSource::Push, news, result);
    // The session's own reader of the command: the same messages when the command type reads.
    session::PushMessages push;
    const ReadResult pushResult = push.read(command);
    if (pushResult == ReadResult::Ok)
        FUZZ_CHECK(result == ReadResult::Ok && same(push.messages, news.messages), "the two readers differ");
    if (result == ReadResult::NotJson)
        FUZZ_CHECK(pushResult == ReadResult::NotJson, "");
}

void readLogin(const QByteArray& userInfo)
{
    NewsMessages news;
    const ReadResult result = news.read(userInfo, NewsSource::Login);
    checkRead(userInfo, NewsSource::Login, news, result);
    // The login step keeps the text when its list has elements; the main window reads that.
    session::CurrentUser user;
    if (!account::UserInfoReader::read(userInfo, user)) {
        FUZZ_CHECK(result == ReadResult::NotJson, "");
        return;
    }
    if (!news.messages.isEmpty())
        FUZZ_CHECK(user.hasPendingMessages, "messages that were never handed over");
    if (!user.hasPendingMessages)
        return;
    NewsMessages handedOver;
    FUZZ_CHECK(handedOver.read(user.pendingMessageList, NewsSource::Login) == result
                   && same(handedOver.messages, news.messages),
               "the text handed over reads differently");
    // The popup shows them newest first.
    std::stable_sort(handedOver.messages.begin(), handedOver.messages.end(),
                     [](const NewsMessage& a, const NewsMessage& b) { return a.id > b.id; });
    for (qsizetype i = 1; i < handedOver.messages.size(); ++i)
        FUZZ_CHECK(handedOver.messages[i - 1].id >= handedOver.messages[i].id, "");
}

void readScript(const QByteArray& argument)
{
    const QByteArray::FromBase64Result decoded
        = QByteArray::fromBase64Encoding(argument, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return;
    NewsMessages news;
    const ReadResult result = news.read(*decoded, NewsSource::Script);
    checkRead(*decoded, NewsSource::Script, news, result);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    switch (data[0] % 4) {
    case 0:
        readPush(rest);
        break;
    case 1:
        readLogin(rest);
        break;
    case 2:
        // The argument as the page sends it, Base64 or not (a page's text is Latin-1 here).
        readScript(QString::fromUtf8(rest).toLatin1());
        break;
    default:
        readScript(rest.toBase64());
        break;
    }
    return 0;
}

#pragma once

#include "session/NewsMessage.h"

#include <QByteArray>
#include <QList>

namespace Json {
class Value;
}

namespace session {

enum class ReadResult;

// Where a list of news messages comes from; each source keeps its array in its own place and
// gives its own members.
enum class NewsSource {
    Push, // a PushMessages command: the root's "MessageList", all ten members
    Login, // the login page's user info: the root's "msgList", all ten members
    Script, // a page's ShowMessage: the root is the array; Id, Title, Content, Link, TypeName
};

// The news messages of one source's JSON text.
struct NewsMessages
{
    QList<NewsMessage> messages;

    // NotJson: the text does not parse (or has no array where the source keeps it), no message.
    // BadMember: an element that is not an object or has a member of the wrong type stopped the
    // reading; the messages before it stay in the list. An absent or null array is no message.
    ReadResult read(const QByteArray& text, NewsSource source);

    // The elements of an array as the source reads them, appended to `out`.
    static ReadResult readElements(const Json::Value& array, NewsSource source, QList<NewsMessage>* out);
};

} // namespace session

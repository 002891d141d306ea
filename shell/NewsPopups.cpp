/*
 * Parses news messages from three sources into CDialogMiniNews popups and stores the shown id per
 * account through UserSettings. Pushes and login info share m_news, which each call resets before
 * parsing. Script messages go to m_script, which is reused while it is still open. m_pushes
 * numbers pushes so that a push handled during a modal notice can make the older one stop.
 */
#include "shell/NewsPopups.h"

#include "account/UserSettings.h"
#include "platform/Trace.h"
#include "session/NewsMessages.h"
#include "session/ReadResult.h"
#include "shell/CDialogMiniNews.h"
#include "shell/NoticeQueue.h"

#include <algorithm>

namespace shell {

const char* const NewsPopups::kBadPushText = "解析推送数据失败，请检查网络连接是否正常.";

NewsPopups::NewsPopups(Needs needs)
    : m_needs(std::move(needs))
{
}

NewsPopups::~NewsPopups() = default;

void NewsPopups::setLastShownId(int id)
{
    account::UserSettings(m_needs.dataDir).setPushId(m_needs.phone(), QString::number(id));
}

void NewsPopups::showPushed(const QByteArray& command)
{
    // Every push replaces the news popup, open or not, even one that brings nothing.
    m_news.reset();
    // This call's number, compared with m_pushes again once the modal notice returns.
    const int push = ++m_pushes;
    session::NewsMessages news;
    const session::ReadResult result = news.read(command, session::NewsSource::Push);
    // Text that is not JSON ends here with no news popup, since m_news was already reset.
    if (result == session::ReadResult::NotJson)
        return;
    if (result == session::ReadResult::BadMember) {
        platform::Trace::event(QStringLiteral("news-bad-member"), QStringLiteral("push"));
        // The notice is modal: a push that arrives while it is up has the last word.
        m_needs.notices->show(QString::fromUtf8(kBadPushText));
        if (push != m_pushes)
            return;
    }
    if (news.messages.isEmpty())
        return;
    // The stored id is the first message's in list order, not necessarily the largest.
    const int first = news.messages.first().id;
    m_news = std::make_unique<CDialogMiniNews>(news.messages, *m_needs.desktop, *m_needs.clock, m_needs.scale());
    m_news->open();
    setLastShownId(first);
}

void NewsPopups::showLogin(const QByteArray& userInfo)
{
    bool ok = false;
    // A missing or non-numeric id counts as 0, so any message with a positive id is newer.
    const int lastShown = account::UserSettings(m_needs.dataDir).pushId(m_needs.phone()).toInt(&ok);
    m_news.reset();
    session::NewsMessages news;
    // A message of the wrong type stops the reading; what was read before it still counts.
    if (news.read(userInfo, session::NewsSource::Login) == session::ReadResult::BadMember)
        platform::Trace::event(QStringLiteral("news-bad-member"), QStringLiteral("login"));
    if (news.messages.isEmpty())
        return;
    // Sorts by descending id with equal ids kept in read order; e.g. ids 3, 9, 5 become 9, 5, 3,
    // and with 5 stored the popup opens and 9 is stored.
    std::stable_sort(news.messages.begin(), news.messages.end(),
                     [](const session::NewsMessage& a, const session::NewsMessage& b) { return a.id > b.id; });
    const int newest = news.messages.first().id;
    if ((ok ? lastShown : 0) >= newest) {
        platform::Trace::event(QStringLiteral("news-login-seen"), QString::number(newest));
        return;
    }
    m_news = std::make_unique<CDialogMiniNews>(news.messages, *m_needs.desktop, *m_needs.clock, m_needs.scale());
    m_news->open();
    setLastShownId(newest);
}

void NewsPopups::showScript(const QString& argument)
{
    const QByteArray::FromBase64Result decoded
        = QByteArray::fromBase64Encoding(argument.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return;
    session::NewsMessages news;
    if (news.read(*decoded, session::NewsSource::Script) == session::ReadResult::BadMember)
        platform::Trace::event(QStringLiteral("news-bad-member"), QStringLiteral("script"));
    if (news.messages.isEmpty())
        return;
    // A script popup the user has closed is discarded, so a new one opens instead of the messages
    // being appended to a closed one.
    if (m_script && !m_script->isOpen())
        m_script.reset();
    if (m_script) {
        m_script->append(news.messages);
    } else {
        m_script = std::make_unique<CDialogMiniNews>(news.messages, *m_needs.desktop, *m_needs.clock, m_needs.scale());
        m_script->setObjectName(QStringLiteral("scriptNewsPopup"));
        m_script->open();
    }
    // The largest id among this call's messages only; messages already in an open popup are not
    // considered.
    const auto newest
        = std::max_element(news.messages.begin(), news.messages.end(),
                           [](const session::NewsMessage& a, const session::NewsMessage& b) { return a.id < b.id; });
    setLastShownId(newest->id);
}

} // namespace shell

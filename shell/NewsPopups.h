#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace platform {
class Clock;
class DesktopOpener;
} // namespace platform

namespace shell {

class CDialogMiniNews;
class NoticeQueue;

// The main window's two news popups and the three ways messages reach them:
//  - pushed over the session and handed over at login: the news popup, replaced by each one;
//  - sent by a page (ShowMessage): the script popup, which collects messages while it is open.
// Both may be open at once, at the same place. The id of the last message shown is kept per
// account in "UserInfo.ini", so login messages pop up only when one of them is newer.
class NewsPopups
{
public:
    static const char* const kBadPushText;

    struct Needs
    {
        std::function<QString()> phone; // the account the last shown id belongs to
        QString dataDir;
        NoticeQueue* notices = nullptr;
        platform::DesktopOpener* desktop = nullptr;
        platform::Clock* clock = nullptr;
        std::function<double()> scale;
    };

    explicit NewsPopups(Needs needs);
    ~NewsPopups();

    // A PushMessages command's text: a new news popup from its "MessageList" (none for an
    // empty list); the last shown id becomes its first message's. An element of the wrong type
    // shows the notice, then the messages before it.
    void showPushed(const QByteArray& command);
    // The login page's user info with its "msgList": newest first, shown only when the newest
    // is newer than the last shown id, which it then becomes.
    void showLogin(const QByteArray& userInfo);
    // A page's ShowMessage argument, Base64 of a UTF-8 JSON array: added to the open script
    // popup, or a new one; the last shown id becomes the newest of these messages.
    void showScript(const QString& argument);

    CDialogMiniNews* newsPopup() const { return m_news.get(); }
    CDialogMiniNews* scriptPopup() const { return m_script.get(); }

private:
    void setLastShownId(int id);

    Needs m_needs;
    std::unique_ptr<CDialogMiniNews> m_news;
    std::unique_ptr<CDialogMiniNews> m_script;
    int m_pushes = 0; // pushes handled so far: a push that came while a notice was up is newer
};

} // namespace shell

#pragma once

#include "session/SessionEvents.h"

#include <atomic>

namespace platform {
class MessageMap;
}

namespace shell {

// The receive loop's events, handed to the main window's message map. Notices, the displaced
// question and pushed messages are sent synchronously: the receive thread waits until the GUI
// thread has handled each one. The notice about a command with a wrong member type is posted
// instead, and only while no such notice is waiting or on screen: a peer sending thousands of
// bad commands gets one notice, and the commands after them are not held up.
class MainSessionEvents : public session::SessionEvents
{
public:
    explicit MainSessionEvents(platform::MessageMap& mainWindow);

    void onNotice(const session::SessionRecord& record) override;
    void onDisplaced(const session::SessionRecord& record) override;
    void onBadMember() override;
    void onPushMessages(const QByteArray& commandText) override;

    // The main window closed the bad-member notice: the next bad command may show it again.
    void badMemberNoticeClosed() { m_badMemberNotice = false; }

private:
    platform::MessageMap& m_mainWindow;
    std::atomic<bool> m_badMemberNotice { false };
};

} // namespace shell

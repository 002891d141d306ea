#pragma once

#include "session/SessionEvents.h"

#include <atomic>

namespace platform {
class MessageMap;
}

namespace shell {

// The receive loop's events, posted to the main window's message map: the receive thread never
// waits on the window, so a dialog on screen (or a flood of commands) never holds the session
// up. Posted events run in the order the commands arrived. The notice about a command with a
// wrong member type is posted only while no such notice is waiting or on screen: a peer sending
// thousands of bad commands gets one notice. Once the account has been logged in elsewhere,
// this run is over: nothing after the displaced question is handed over.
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
    std::atomic<bool> m_displaced { false };
};

} // namespace shell

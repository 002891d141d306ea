/*
 * Forwards the session receive loop's callbacks to the main window as posted messages. Two atomic
 * flags gate them: the receive thread sets them and the main window's handlers clear them. Once
 * the session is displaced, every later callback is dropped.
 */
#include "shell/MainSessionEvents.h"

#include "platform/MessageIds.h"
#include "platform/MessageMap.h"
#include "platform/Trace.h"
#include "session/SessionRecord.h"

namespace shell {

MainSessionEvents::MainSessionEvents(platform::MessageMap& mainWindow)
    : m_mainWindow(mainWindow)
{
}

void MainSessionEvents::onNotice(const session::SessionRecord& record)
{
    if (!m_displaced)
        m_mainWindow.post(platform::msg::kSessionNotice, static_cast<quintptr>(record.operation));
}

void MainSessionEvents::onDisplaced(const session::SessionRecord&)
{
    // exchange returns the old value, so only the first displaced command posts; the flag then
    // silences every other callback.
    if (!m_displaced.exchange(true))
        m_mainWindow.post(platform::msg::kSessionDisplaced);
}

void MainSessionEvents::onBadMember()
{
    if (m_displaced || m_badMemberNotice.exchange(true))
        return;
    platform::Trace::event(QStringLiteral("bad-member-notice"));
    m_mainWindow.post(platform::msg::kSessionBadMember);
}

void MainSessionEvents::onPushMessages(const QByteArray& commandText)
{
    // The text travels as a copy: the loop's buffer is reused for the next command.
    if (!m_displaced)
        m_mainWindow.post(platform::msg::kPushMessages, 0, commandText);
}

} // namespace shell

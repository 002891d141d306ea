#include "shell/ChildWindows.h"

#include "platform/MessageIds.h"
#include "platform/MessageMap.h"
#include "platform/Trace.h"
#include "session/SharedUser.h"
#include "shell/AutostartSuggestion.h"
#include "shell/CCheckOnLine.h"
#include "shell/CDlgChild.h"
#include "shell/CMySysMoreNews.h"
#include "shell/NoticeQueue.h"
#include "shell/PageBrowsers.h"

namespace shell {

ChildWindows::ChildWindows(Needs needs)
    : m_needs(std::move(needs))
{
}

ChildWindows::~ChildWindows() = default;

bool ChildWindows::raiseIfOpen(QWidget* dialog, const QString& name)
{
    // A menu item whose dialog is on screen already (the tray menu stays reachable while it
    // is) brings that dialog forward and does nothing else: a second run of it would find the
    // first one's answer unset, or take its browser away.
    if (!dialog || !dialog->isVisible())
        return false;
    dialog->raise();
    dialog->activateWindow();
    platform::Trace::event(QStringLiteral("dialog-raised"), name);
    return true;
}

void ChildWindows::requestWebDialog(const QString& description)
{
    // One stored text, replaced by each request; the dialog opens from it after the call.
    m_webDialogText = description;
    m_needs.messages->post(platform::msg::kOpenOnlineDialog);
}

void ChildWindows::openWebDialog()
{
    if (m_webDialogText.isEmpty())
        return;
    if (!m_webDialog) {
        PageBrowsers* pages = m_needs.pages;
        m_webDialog = std::make_unique<CCheckOnLine>(
            m_needs.runtime(), [pages](const QString& script) { pages->runInCurrentPage(script); }, m_needs.owner);
    }
    m_webDialog->open(m_webDialogText);
}

void ChildWindows::closeWebDialog(int closeCode)
{
    if (m_webDialog)
        m_webDialog->requestClose(closeCode);
}

void ChildWindows::showMessageCentre()
{
    if (!m_modelessMessageCentre)
        m_modelessMessageCentre = new CMySysMoreNews(m_needs.runtime(), m_needs.scale(), nullptr);
    m_modelessMessageCentre->showModeless();
}

void ChildWindows::runMessageCentre()
{
    if (raiseIfOpen(m_messageCentre.get(), QStringLiteral("message-centre")))
        return;
    if (!m_messageCentre)
        m_messageCentre = std::make_unique<CMySysMoreNews>(m_needs.runtime(), m_needs.scale(), m_needs.owner);
    m_messageCentre->runModal();
}

void ChildWindows::openChildWindow()
{
    // The child-window address is never set inside the toolbox: the window opens empty.
    auto* child = new CDlgChild(m_needs.runtime(), QString(), m_needs.scale(), nullptr);
    m_childWindow = child;
    child->show();
}

CSystemSetWnd& ChildWindows::settings()
{
    if (!m_settings) {
        m_settings = std::make_unique<CSystemSetWnd>(
            m_needs.runtime(), *m_needs.autostart, AutostartSuggestion::updaterCommand(), m_needs.dataDir,
            m_needs.passwords,
            [user = m_needs.user] {
                const session::CurrentUser current = user->get();
                return CSystemSetWnd::User { current.phone, current.password };
            },
            m_needs.scale(), m_needs.owner);
    }
    return *m_settings;
}

void ChildWindows::saveSettings(const QString& autostart, const QString& autoLogin, const QString& cancelRemind,
                                const QString& tipCheck)
{
    if (!settings().saveSettings(autostart, autoLogin, cancelRemind, tipCheck) && m_needs.notices)
        m_needs.notices->show(CSystemSetWnd::saveFailedText());
}

void ChildWindows::openSettings()
{
    if (raiseIfOpen(m_settings.get(), QStringLiteral("settings")))
        return;
    CSystemSetWnd& window = settings();
    // The settings page binds on its next first load.
    m_needs.pages->navigation().settingsOpening();
    window.runModal();
}

} // namespace shell

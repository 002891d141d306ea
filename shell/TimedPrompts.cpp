/*
 * Builds the shell's two timed prompts from the user's settings and starts them together. The
 * autostart suggestion exists only when cancelRemind was off at construction, so start checks for
 * it. The reminders always exist and reach the tray icon through a captured reference, so the tray
 * must outlive this object.
 */
#include "shell/TimedPrompts.h"

#include "account/UserSettings.h"
#include "shell/AutostartSuggestion.h"
#include "shell/Reminders.h"
#include "shell/TrayIcon.h"
#include "widgets/CNoticeTwoSelect.h"

namespace shell {

TimedPrompts::TimedPrompts(platform::Clock& clock, platform::Autostart& autostart, QString dataDir, TrayIcon& tray,
                           std::function<void()> keepAndAutoLogin)
{
    if (!account::UserSettings(dataDir).cancelRemind()) {
        m_suggestion = std::make_unique<AutostartSuggestion>(
            clock, autostart, AutostartSuggestion::updaterCommand(),
            [](const QString& question) { return widgets::CNoticeTwoSelect::ask(question); },
            std::move(keepAndAutoLogin));
    }
    // The setting is read at every tick, so a change in the settings window counts at once.
    m_reminders = std::make_unique<Reminders>(
        clock, [dataDir] { return account::UserSettings(dataDir).tipCheck(); },
        [&tray](const QString& text) { tray.showBalloon(text); });
}

// Defined here, where AutostartSuggestion and Reminders are complete types, so their unique_ptrs
// can be destroyed.
TimedPrompts::~TimedPrompts() = default;

void TimedPrompts::start()
{
    if (m_suggestion)
        m_suggestion->start();
    m_reminders->start();
}

} // namespace shell

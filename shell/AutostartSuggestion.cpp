#include "shell/AutostartSuggestion.h"

#include "platform/Autostart.h"
#include "platform/ExeDir.h"
#include "platform/Process.h"
#include "platform/Trace.h"

namespace shell {

const char* const AutostartSuggestion::kQuestion
    = "强烈建议您将Kavren工具箱设置为开机启动，可以第一时间接收Kavren最新的淘宝营销干货哦！";

AutostartSuggestion::AutostartSuggestion(platform::Clock& clock, platform::Autostart& autostart, QString command,
                                         std::function<bool(const QString&)> ask,
                                         std::function<void()> keepAndAutoLogin)
    : m_clock(clock)
    , m_autostart(autostart)
    , m_command(std::move(command))
    , m_ask(std::move(ask))
    , m_keepAndAutoLogin(std::move(keepAndAutoLogin))
{
}

QString AutostartSuggestion::commandFor(const QString& updaterPath)
{
    QString quoted;
    for (const QChar c : updaterPath) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        // '%' starts a field code; a plain one is written twice.
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    const QString command = QLatin1Char('"') + quoted + QStringLiteral("\" /start");
    // The desktop looks for the program under its name as written, before "%%" becomes "%":
    // a program whose path holds a '%' is started through env, which gets the path as its
    // argument after the expansion.
    return updaterPath.contains(QLatin1Char('%')) ? QStringLiteral("env ") + command : command;
}

void AutostartSuggestion::start()
{
    m_timer = m_clock.once(kDelayMs, [this] { run(); });
}

void AutostartSuggestion::run()
{
    m_timer.reset();
    // Where the entry cannot be written there is nothing to suggest, and no message.
    if (!m_autostart.isWritable())
        return;
    if (m_autostart.command() == m_command)
        return;
    platform::Trace::event(QStringLiteral("autostart-suggestion"));
    if (!m_ask(QString::fromUtf8(kQuestion)))
        return;
    m_autostart.setCommand(m_command);
    m_keepAndAutoLogin();
}

QString AutostartSuggestion::updaterCommand()
{
    return commandFor(platform::ExeDir::file(platform::Process::executableName(QStringLiteral("kavrenup"))));
}

} // namespace shell

#pragma once

#include "browser/ScriptCommand.h"
#include "browser/ScriptCommandHandlers.h"
#include "browser/ScriptCommandSink.h"
#include "browser/ScriptCommandTable.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <functional>

// Handlers for every command of the command table that record each command as it runs
// ("changePage(2)"), with the answers a test sets for the commands that answer.
class RecordingCommands
{
public:
    QStringList calls;
    QString versions = QStringLiteral("null\n");
    QString mac = QStringLiteral("0A-1B-2C-3D-4E-5F");
    std::function<bool()> forceLoginAnswer = [] { return true; };
    // Called as each command runs, after it was recorded.
    std::function<void(const browser::ScriptCommand&)> onRun;
    // Commands left without a handler, as a program without that window has them.
    QSet<QString> unserved;

    RecordingCommands()
    {
        QSet<QString> names;
        for (const browser::commands::Row& row : browser::commands::rows()) {
            if (row.command)
                names.insert(QString::fromLatin1(row.command));
        }
        for (const QString& name : names) {
            handlers.answer(name, {}, [this](const browser::ScriptCommand& c) {
                if (unserved.contains(c.name))
                    return QVariant();
                calls.append(c.toString());
                const QVariant answer = answerFor(c);
                if (onRun)
                    onRun(c);
                return answer;
            });
        }
    }

    browser::ScriptCommandHandlers handlers;

private:
    QVariant answerFor(const browser::ScriptCommand& c) const
    {
        if (c.name == QLatin1String("installedVersionsText"))
            return versions;
        if (c.name == QLatin1String("macAddressText"))
            return mac;
        if (c.name == QLatin1String("askForceLogin"))
            return forceLoginAnswer();
        return {};
    }
};

// Runs every command at once, queued ones included: for the dispatcher's own tests, where
// only which commands come, in which order, matters.
class DirectSink : public browser::ScriptCommandSink
{
public:
    explicit DirectSink(const browser::ScriptCommandHandlers& handlers)
        : m_handlers(handlers)
    {
    }
    QVariant runNow(const browser::ScriptCommand& command) override
    {
        ranDuringCall.append(command.name);
        return m_handlers.run(command);
    }
    void post(const browser::ScriptCommand& command) override { m_handlers.run(command); }

    QStringList ranDuringCall;

private:
    const browser::ScriptCommandHandlers& m_handlers;
};

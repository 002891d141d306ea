/*
 * Maps one bridge call onto the command table: the call's name picks its rows, the first row whose
 * argument test passes starts a run of commands, and a row marked alsoNext pulls in the next row
 * of that name without testing it. Each command goes to the sink either at once, its result kept
 * as the answer, or queued.
 */
#include "browser/ClientV8ExtensionHandler.h"

#include "browser/PageCalls.h"
#include "browser/ScriptCommand.h"
#include "browser/ScriptCommandSink.h"
#include "browser/ScriptCommandTable.h"

namespace browser {

ClientV8ExtensionHandler::ClientV8ExtensionHandler(ScriptCommandSink& sink)
    : m_sink(sink)
{
}

BridgeAnswer ClientV8ExtensionHandler::execute(const QString& name, const ScriptArgs& args)
{
    const commands::NativeFunction* function = commands::findFunction(name);
    if (!function)
        return BridgeAnswer::undefined(false);

    QVariant answer;
    bool chained = false;
    for (const commands::Row& row : commands::rows()) {
        if (name != QLatin1String(row.function))
            continue;
        if (!chained && !commands::matches(row, args))
            continue;
        // A matching row with no command ends the call with no command and no answer.
        if (!row.command)
            break;
        ScriptCommand command { QString::fromLatin1(row.command), commands::valueNames(row), {} };
        for (const commands::ValueRead& read : row.values)
            command.values.append(commands::readValue(read, args));
        // Only DuringCall rows set the answer, and a later one replaces an earlier one.
        if (row.when == commands::When::DuringCall)
            answer = m_sink.runNow(command);
        else
            m_sink.post(command);
        if (!row.alsoNext)
            break;
        chained = true;
    }

    if (!answer.isValid())
        return BridgeAnswer::undefined(function->handled);
    switch (function->answer) {
    case commands::Answer::None:
        break;
    case commands::Answer::String:
        return BridgeAnswer::string(answer.toString());
    case commands::Answer::Base64Utf8:
        return BridgeAnswer::string(PageCalls::base64Utf8(answer.toString()));
    case commands::Answer::Integer:
        // An Integer answer is the result's truth as 1 or 0, not its numeric value.
        return BridgeAnswer::number(answer.toBool() ? 1 : 0);
    }
    return BridgeAnswer::undefined(function->handled);
}

} // namespace browser

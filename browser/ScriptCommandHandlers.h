#pragma once

#include "browser/ScriptCommand.h"

#include <QHash>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace browser {

// The shell's side of the script commands: one handler per command name of the command table.
// A command without a handler (its window does not exist in this program) is traced and does
// nothing.
class ScriptCommandHandlers
{
public:
    using Answer = std::function<QVariant(const ScriptCommand&)>;
    using Effect = std::function<void(const ScriptCommand&)>;

    // A command that answers the page (the answer is converted as its table row says).
    void answer(const QString& name, Answer handler);
    // A command that only has an effect.
    void on(const QString& name, Effect handler);

    bool has(const QString& name) const { return m_handlers.contains(name); }
    QStringList names() const { return m_handlers.keys(); }
    QVariant run(const ScriptCommand& command) const;

private:
    QHash<QString, Answer> m_handlers;
};

} // namespace browser

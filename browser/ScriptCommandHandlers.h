#pragma once

#include "browser/ScriptCommand.h"

#include <QHash>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <initializer_list>

namespace browser {

// The shell's side of the script commands: one handler per command name of the command table,
// registered with the names of the values it reads (a test holds them against the table's
// rows). A command without a handler (its window does not exist in this program) is traced and
// does nothing.
class ScriptCommandHandlers
{
public:
    using Answer = std::function<QVariant(const ScriptCommand&)>;
    using Effect = std::function<void(const ScriptCommand&)>;

    using ValueNames = std::initializer_list<const char*>;

    // A command that answers the page (the answer is converted as its table row says).
    void answer(const QString& name, ValueNames valueNames, Answer handler);
    // A command that only has an effect.
    void on(const QString& name, ValueNames valueNames, Effect handler);

    bool has(const QString& name) const { return m_handlers.contains(name); }
    QStringList names() const { return m_handlers.keys(); }
    // The names of the values the handler of that command reads.
    QStringList valueNames(const QString& name) const { return m_valueNames.value(name); }
    QVariant run(const ScriptCommand& command) const;

private:
    QHash<QString, Answer> m_handlers;
    QHash<QString, QStringList> m_valueNames;
};

} // namespace browser

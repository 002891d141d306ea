#pragma once

#include "platform/Autostart.h"

#include <QString>

namespace testsupport {

// An autostart entry kept in memory: `stored` is its command (null: no entry), `writes` counts
// the commands written, `writable` is what the folder check answers.
class MemoryAutostart : public platform::Autostart
{
public:
    bool writable = true;
    QString stored;
    int writes = 0;

    bool isWritable() const override { return writable; }
    QString command() const override { return stored; }
    bool setCommand(const QString& command) override
    {
        ++writes;
        stored = command;
        return true;
    }
    bool remove() override
    {
        stored = QString();
        return true;
    }
};

} // namespace testsupport

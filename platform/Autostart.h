#pragma once

#include <QString>

namespace platform {

// The entry that starts a program when the user logs in to the desktop. One entry per
// program; the programs compare its command exactly ("present and correct").
class Autostart
{
public:
    virtual ~Autostart() = default;

    // Whether the entry can be read and written at all (a folder or key the user may not
    // change counts as no).
    virtual bool isWritable() const = 0;
    // The command the entry runs, exactly as stored; a null text when there is no entry or it
    // cannot be read.
    virtual QString command() const = 0;
    // Creates or replaces the entry; false when it cannot be written.
    virtual bool setCommand(const QString& command) = 0;
    // Removes the entry; true when there is none afterwards.
    virtual bool remove() = 0;
};

// Where the system has no such entry: never writable, never present.
class NoAutostart : public Autostart
{
public:
    bool isWritable() const override { return false; }
    QString command() const override { return {}; }
    bool setCommand(const QString&) override { return false; }
    bool remove() override { return true; }
};

} // namespace platform

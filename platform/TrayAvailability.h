#pragma once

namespace platform {

// Whether the desktop shows tray icons (plain GNOME and a bare X server do not).
class TrayAvailability
{
public:
    virtual ~TrayAvailability() = default;
    virtual bool isAvailable() const = 0;
};

// Where it cannot be known: no tray, so windows are never hidden out of reach.
class NoTray : public TrayAvailability
{
public:
    bool isAvailable() const override { return false; }
};

} // namespace platform

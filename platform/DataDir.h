#pragma once

#include <QString>

namespace platform {

// The folder for everything the programs write: "UserInfo.ini", "UserInfo.json",
// "clrCache.txt", the browser cache, the app folders and their version records, the user's
// head image, "boxupdate.ini". A portable install keeps them beside the executable; a system
// install (under /opt, not writable by the user) keeps them in the user's data folder,
// $XDG_DATA_HOME/kavren (~/.local/share/kavren). Shipped read-only files stay in ExeDir.
class DataDir
{
public:
    // Decided once per process, and created when it is the user's data folder.
    static QString path();
    // DataDir + "/" + name; name may start with a separator or not.
    static QString file(const QString& name);

    // The decision itself: exeDir when that folder can be written, else the "kavren" folder in
    // the user's data folder (xdgDataHome, or ~/.local/share when it is empty or relative).
    static QString choose(const QString& exeDir, const QString& xdgDataHome, const QString& home);

    // Tests point this at another folder.
    static void overrideForTests(const QString& dir);
};

} // namespace platform

#pragma once

#include <QString>

namespace applib {

// One catalogue app as the page describes it.
struct AppEntry
{
    QString Id; // catalogue key and the name of the app's folder
    QString Name; // names the download archive: <Name>.rar in the kind folder
    QString ExeFileName; // the app's program inside its folder, without a system suffix
    QString DownloadUrl; // http(s) address of the archive (rar, 7z or zip content)
    QString VersionString; // the catalogue version; also the download's resume key

    // The fields name files: Id and Name must each be one plain folder-entry name not starting
    // with '.' (AppFolders::isAppName), and ExeFileName a relative path that stays inside the
    // app folder. A request that breaks this could make the library delete, write or start
    // things outside its folders, or take one of its own working names for an app.
    bool namesAreSafe() const;
};

} // namespace applib

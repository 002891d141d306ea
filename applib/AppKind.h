#pragma once

#include <QString>

namespace applib {

// The two app lists: the catalogue page's shop software and the second list. Each has a folder
// of app folders and a version record file in the data folder.
enum class AppKind {
    Applib = 1,
    WeApplib = 2,
};

// The kind a page names (its group number + 1): 1 is Applib, anything else WeApplib, as the
// page's requests always were.
inline AppKind appKindOf(int pageKind)
{
    return pageKind == 1 ? AppKind::Applib : AppKind::WeApplib;
}

// One spelling of each folder name on a case-sensitive file system.
inline QString kindFolderName(AppKind kind)
{
    return kind == AppKind::Applib ? QStringLiteral("Applib") : QStringLiteral("WeApplib");
}

inline QString recordFileName(AppKind kind)
{
    return kind == AppKind::Applib ? QStringLiteral("DownLoadAppInfo.json") : QStringLiteral("DownLoadWeAppInfo.json");
}

// How the page asks for an app: install, update (two forms; running copies are ended first),
// or reinstall (the new version replaces the whole folder).
enum class RequestMode {
    Install = 0,
    Update = 2,
    UpdateSecondForm = 3,
    Reinstall = 4,
};

// What the page does to a running download.
enum class DownloadControl {
    Pause = 3,
    Resume = 4,
    Cancel = 5,
};

} // namespace applib

#pragma once

#include <QString>

namespace applib {

// The two app lists: kind 1 (the catalogue page's shop software) and kind 2. Each has a folder
// of app folders and a version record file in the data folder. The page names a kind by its
// group number + 1; anything but 1 is treated as kind 2, as the page's requests always were.
class AppKind
{
public:
    static constexpr int kApplib = 1;
    static constexpr int kWeApplib = 2;

    // One spelling of each folder name on a case-sensitive file system.
    static QString folderName(int kind)
    {
        return kind == kApplib ? QStringLiteral("Applib") : QStringLiteral("WeApplib");
    }
    static QString recordFileName(int kind)
    {
        return kind == kApplib ? QStringLiteral("DownLoadAppInfo.json") : QStringLiteral("DownLoadWeAppInfo.json");
    }
    static int normalised(int kind) { return kind == kApplib ? kApplib : kWeApplib; }
};

} // namespace applib

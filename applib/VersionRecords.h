#pragma once

#include "applib/AppKind.h"

#include <QByteArray>
#include <QString>

namespace applib {

// The version records of installed catalogue apps in the data folder: "DownLoadAppInfo.json"
// (kind 1) and "DownLoadWeAppInfo.json" (kind 2), each {"SoftVersionList":[{"Id","Version"}…]}
// in the order the apps were first recorded.
class VersionRecords
{
public:
    // Stores the version of a freshly installed app: its entry is replaced in place (other
    // entries keep their order and values), or appended when the Id is new. Only "Id" and
    // "Version" are carried; a missing or unreadable file counts as an empty list (an unreadable
    // one is first kept aside as "<name>.unreadable", see platform::AtomicFile). Written
    // compactly (sorted members, no blanks, one line feed) and atomically, so a crash leaves
    // the old file whole. Writers in this process are serialised, so two installs finishing at
    // once are both recorded. False when the file could not be written.
    static bool RecordVersion(const QString& dataDir, AppKind kind, const QString& id, const QString& version);

    // The kind-1 records as the page's GetSoftVersion receives them: the array of records
    // printed with three-space indents and a line feed, or "null\n" when there is no file, it
    // does not parse, or its list is missing or empty.
    static QString installedVersionsText(const QString& dataDir);
    static QString installedVersionsTextOf(const QByteArray& recordFile);

    // The text of a record file holding these (Id, Version) pairs.
    static QByteArray recordFileText(const QList<QPair<QString, QString>>& list);
};

} // namespace applib

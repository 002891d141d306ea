#pragma once

#include "applib/AppKind.h"

#include <QString>

#include <functional>
#include <optional>

namespace applib {

// Puts a freshly unpacked app folder in the place of the installed one, together with the
// app's version record, so that after a kill at any instant the app folder is wholly one
// version and matches its record (once the next start has run recover()):
//  1. the staging folder, beside the app folder, receives the app's own files (what the old
//     folder holds and the archive does not bring) as hard links, unless the app is installed
//     afresh (a reinstall);
//  2. a journal beside them names the staging folder, its inode and the record to write;
//  3. the two folders are swapped in one step (renameat2 with RENAME_EXCHANGE; where the file
//     system cannot, the old folder is renamed aside and the new one into its place);
//  4. the record is written; when it cannot be, the swap is undone;
//  5. the journal goes, then the old version.
// recover() completes a switch whose swap happened (record, clean-up) and undoes one whose
// swap did not, and clears the staging folders of unpacks that never finished. A running
// program of the old version keeps running: its open files stay until it ends.
class AppFolderSwitch
{
public:
    // The version record written with the switch.
    struct Record
    {
        AppKind kind = AppKind::Applib;
        QString id;
        QString version;
    };

    enum class Outcome {
        Switched,
        CannotSwitch, // the staging folder is left for the caller to remove
        CannotRecord, // the swap was undone; the staging folder holds the new version again
    };

    // Test seams: what a kill at a given point leaves behind, and the form of the swap used
    // where the file system has no exchange.
    enum class Step { JournalWritten, OldSetAside, Swapped, Recorded };
    struct Seams
    {
        std::function<void(Step)> after; // may throw to stop the switch where it stands
        bool withoutExchange = false;
    };

    // `staging` is a folder in the same parent as `appFolder`. The data folder of the record is
    // the parent of that parent (data/<kind folder>/<app>). *detail gets the system's words on
    // failure.
    static Outcome commit(const QString& staging, const QString& appFolder, bool keepAppFiles,
                          const std::optional<Record>& record, QString* detail = nullptr, const Seams* seams = nullptr);

    // The names an unpack of the app `appName` uses beside its folder: a staging folder is this
    // prefix and six more characters (mkdtemp's), matched literally.
    static QString stagingPrefix(const QString& appName);
    // Makes a new, empty staging folder for the app (private until it is switched in).
    static QString makeStaging(const QString& appFolder, int* error);

    // Completes or undoes an interrupted switch of that app folder and clears its leftovers.
    static void recover(const QString& appFolder);
    // recover() for every app of both kind folders of the data folder that has a journal or
    // leftovers.
    static void recoverAll(const QString& dataDir);
};

} // namespace applib

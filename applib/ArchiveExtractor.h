#pragma once

#include <QString>

#include <functional>

namespace applib {

// Unpacks a downloaded app archive, in this process, with libarchive. The catalogue names every
// archive ".rar" whatever it holds: rar, 7z, zip (and whatever else libarchive reads) are all
// accepted.
//
// The archive goes into a fresh staging folder beside the app folder; only when every entry is
// whole does AppFolderSwitch put it in the app folder's place. Any failure removes the staging
// folder and leaves the app folder as it was, so a failed update leaves the installed version
// whole and runnable.
//
// Refused, with nothing installed: absolute paths, ".." (also with '\\' as separator), links
// (symbolic or hard) that lead out of the folder, writing through a link, device files and
// the like, encrypted entries, entries whose bytes differ in number from their declared size
// (a RAR5 volume set given only its first volume reads as a zero-filled file otherwise), and
// archives that unpack to more than the size bound (see Limits). Executable bits are kept;
// nothing unpacked is writable by group or others; names are read as UTF-8 whatever the
// process's locale.
class ArchiveExtractor
{
public:
    enum class Failure {
        None,
        Missing, // no archive at the path
        Damaged, // unreadable, truncated, not an archive, no files, a bad checksum
        Incomplete, // an entry's bytes differ from its declared size
        Encrypted, // an entry needs a password
        Unsafe, // a path or link that would leave the app folder, or a device file
        TooLarge, // it unpacks to more than the size bound
        DiskFull, // also: the unpack would leave too little of the file system free
        CannotWrite, // the app folder or its staging folder cannot be written
        CannotRecord, // the version record cannot be written (the old version stays)
        Cancelled,
    };

    struct Result
    {
        Failure failure = Failure::None;
        QString entry; // the entry concerned, when there is one
        QString detail; // libarchive's or the system's own words, for traces
        int files = 0; // regular files unpacked

        bool ok() const { return failure == Failure::None; }
        // The text the page shows for the failure (empty for success).
        QString message() const { return failureText(failure); }
    };

    // Asked between entries and blocks; true stops the unpack (Cancelled).
    using CancelCheck = std::function<bool()>;

    // How much an unpack may write: the larger of minimumBound and archiveRatio times the
    // archive's size, and never so much that less than keepFree of the file system would be
    // left (keepFreeFraction of its size, at most keepFreeCap: on a large disk 5 % is more
    // than any app needs).
    struct Limits
    {
        qint64 minimumBound = qint64(4) * 1024 * 1024 * 1024;
        qint64 archiveRatio = 20;
        double keepFreeFraction = 0.05;
        qint64 keepFreeCap = qint64(2) * 1024 * 1024 * 1024;
    };

    struct Options
    {
        CancelCheck cancelled;
        Limits limits;
    };

    // Unpacks into a new staging folder beside appFolder. On success *staging names it (the
    // caller switches it in with AppFolderSwitch, or removes it); on failure nothing is left.
    static Result unpack(const QString& archivePath, const QString& appFolder, const Options& options,
                         QString* staging);

    // unpack(), then the switch that keeps the app's own files (an update), without a version
    // record.
    static Result extract(const QString& archivePath, const QString& appFolder, const CancelCheck& cancelled = {});

    static QString failureText(Failure failure);
};

} // namespace applib

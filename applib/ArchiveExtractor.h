#pragma once

#include <QString>

#include <functional>

namespace applib {

// Unpacks a downloaded app archive into its app folder, in this process, with libarchive. The
// catalogue names every archive ".rar" whatever it holds: rar, 7z, zip (and whatever else
// libarchive reads) are all accepted.
//
// Transactional: the archive is unpacked into a fresh staging folder beside the app folder,
// and only when every entry is whole are its files moved over the app folder (overwriting
// what the archive brings, keeping files the app made itself). Any failure removes the staging
// folder and leaves the app folder as it was, so a failed update leaves the installed version
// whole and runnable.
//
// Refused, with nothing installed: absolute paths, ".." (also with '\\' as separator), links
// (symbolic or hard) that lead out of the folder, writing through a link, device files and
// the like, encrypted entries, and entries whose bytes differ in number from their declared
// size (a RAR5 volume set given only its first volume reads as a zero-filled file otherwise).
// Executable bits are kept; names are read as UTF-8 whatever the process's locale.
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
        DiskFull,
        CannotWrite, // the app folder or its staging folder cannot be written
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

    static Result extract(const QString& archivePath, const QString& appFolder, const CancelCheck& cancelled = {});

    static QString failureText(Failure failure);
};

} // namespace applib

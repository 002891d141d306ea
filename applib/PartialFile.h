#pragma once

#include "applib/DownloadTrailer.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <vector>

namespace applib {

// The local file of one download: the payload and, while the download is incomplete, a
// trailer right after it. Payload is collected into large blocks, and the file can be resumed
// at any moment, even after the process was killed in the middle of a write. A block is
// written once it is full, or once its oldest byte has waited kMaxBlockAge (slow downloads
// still reach the disk often).
//
// A kill may stop the process between any two writes, and a fatal signal cuts a long write
// short; only a write that stays within one 4 KiB page is never cut (the kernel copies whole
// pages and checks for a fatal signal only between them). So the trailer of the last finished
// block stays valid until the next block is complete. A block of payload P..E follows a file
// that holds payload 0..P and its trailer at P:
//  1. a trailer that still records P goes to E, within one page;
//  2. the block's payload from the second page it touches up to E;
//  3. its payload in the first page: one write within one page, which overwrites the first
//     page's part of the old trailer;
//  4. the trailer at E, now recording E.
// open() recognises a file that a kill left between steps 1 and 3: its trailer records less
// than the file holds, and the first page part of the old trailer still stands at the recorded
// length. It cuts the file back there (a resume may start a little before the last byte
// written, never past what is on disk). In every other file the length counts, as the
// trailer's format says, and a trailer that records another length gets the right one.
//
// The first block of a file that has no trailer yet is written before its trailer: a kill
// between the two leaves a file without a trailer, which starts again at byte 0 and so loses
// nothing that a trailer had promised.
class PartialFile
{
public:
    enum class OpenResult {
        Resumed, // the file ended in a matching trailer; writing continues at length()
        Fresh, // the file is new and empty
        CannotDelete, // a stale file is in the way and could not be deleted
        CannotCreate, // the file could not be created or opened
    };

    // Writes `size` bytes at `offset` of the open file `fd` and returns how many it wrote, or
    // -1 with errno set: pwrite's contract. Tests hand in one that stops part-way through, as
    // a process does when it is killed.
    using Writer = std::function<qint64(int fd, const char* data, qint64 size, qint64 offset)>;

    static constexpr qint64 kBlockBytes = 1024 * 1024;
    static constexpr std::chrono::milliseconds kMaxBlockAge { 200 };
    // A block's payload reaches the kernel in writes of at most this size, each within one
    // aligned slice of the file. The kernel sizes page-cache folios after the writes that
    // create them: up to 32 KiB it takes them from the memory it recycles through its
    // per-CPU lists; larger ones come out of large free blocks, which a virtual machine that
    // reports free memory to its host (free page reporting) has handed back, so every first
    // touch of them faults in the host. Measured on such a machine, 1 GiB downloads to ext4
    // took 0.3 to 2.1 CPU s/GiB with 1 MiB writes, depending on how long ago memory had been
    // freed and by whom, and 0.43 to 0.88 with 32 KiB writes.
    static constexpr qint64 kWriteSliceBytes = 32 * 1024;
    // Writes within one aligned page of this size are never cut short (see above).
    static constexpr qint64 kPageBytes = 4096;

    // Payloads must stay below 2 GiB: offsets travel as 32-bit signed numbers in the Range
    // header and in the trailer.
    static constexpr qint64 kMaxPayload = 0x7FFFFFFF;

    PartialFile(QString path, DownloadTrailer trailer, Writer writer = Writer());
    ~PartialFile();
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    // The resume test: a file that ends in a matching trailer is kept and the payload before
    // the trailer is the resume offset (less when a kill cut a block short, see above);
    // anything else at the path is deleted and an empty file is created. A missing file is
    // created.
    OpenResult open();

    // Payload bytes held: written blocks plus what waits in the buffer.
    qint64 length() const { return m_written + static_cast<qint64>(m_buffer.size()); }

    // Takes more payload. False when writing a block failed.
    bool append(const char* data, qint64 size);
    // Writes the buffered payload when it has waited too long. False when writing failed.
    bool writeIfDue();
    // Writes what is buffered, then the trailer: the file can be resumed from here. A block
    // that cannot be written is dropped and the trailer follows the payload written before, as
    // do the last few bytes when fewer than a trailer's length are left over (the trailer may
    // not overlap the one it replaces, nor straddle two pages).
    bool suspend();
    // Drops all payload: the download starts again at byte 0.
    bool restart();
    // Writes what is buffered and cuts off the trailer: the file holds exactly the payload.
    bool complete();
    // Whether a write failed because the file system has no room left (full, over quota, or
    // over the process's file size limit): a condition that waiting does not end.
    bool outOfSpace() const { return m_outOfSpace; }
    // Closes and deletes the file, for a download that can never complete.
    bool discard();

private:
    // The size of the next block that can be written out of `available` buffered bytes: see
    // the rules above. 0 when none can be yet.
    qint64 nextBlockSize(qint64 available) const;
    // Writes the first `size` buffered bytes as the next block. On failure the buffer is kept
    // and the file may need cutBack().
    bool writeBlock(qint64 size);
    // Brings the file back to the payload written so far and its trailer after a failed block.
    bool cutBack();
    bool writeTrailer(qint64 at, qint64 recordedLength);
    // Writes payload in kWriteSliceBytes slices.
    bool writePayload(const char* data, qint64 size, qint64 offset);
    // True when the part of a trailer's marker and key that lies in the page of `at` stands at `at`.
    bool trailerStartsAt(qint64 at);
    bool writeAll(const char* data, qint64 size, qint64 offset);
    void close();

    QString m_path;
    DownloadTrailer m_trailer;
    Writer m_writer;
    int m_fd = -1;
    bool m_outOfSpace = false;
    // Payload bytes in the file, in front of its trailer when m_hasTrailer.
    qint64 m_written = 0;
    bool m_hasTrailer = false;
    // Allocated once: fresh memory for every block costs a page fault per 4 KiB.
    std::vector<char> m_buffer;
    std::chrono::steady_clock::time_point m_bufferSince;
};

} // namespace applib

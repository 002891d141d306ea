#include "applib/PartialFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace applib {

namespace {

qint64 writeToFile(int fd, const char* data, qint64 size, qint64 offset)
{
    return ::pwrite(fd, data, static_cast<size_t>(size), offset);
}

} // namespace

PartialFile::PartialFile(QString path, DownloadTrailer trailer, Writer writer)
    : m_path(std::move(path))
    , m_trailer(std::move(trailer))
    , m_writer(writer ? std::move(writer) : Writer(&writeToFile))
{
}

PartialFile::~PartialFile()
{
    close();
}

void PartialFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

PartialFile::OpenResult PartialFile::open()
{
    close();
    m_buffer.clear();
    m_written = 0;
    m_hasTrailer = false;
    const QByteArray native = QFile::encodeName(m_path);

    struct stat info = {};
    const bool exists = ::lstat(native.constData(), &info) == 0;
    const qint64 trailerSize = m_trailer.size();
    if (exists && S_ISREG(info.st_mode) && m_trailer.canResume() && info.st_size >= trailerSize
        && info.st_size - trailerSize <= kMaxPayload) {
        m_fd = ::open(native.constData(), O_RDWR | O_CLOEXEC);
        if (m_fd >= 0) {
            QByteArray tail(static_cast<qsizetype>(trailerSize), '\0');
            const ssize_t got
                = ::pread(m_fd, tail.data(), static_cast<size_t>(trailerSize), info.st_size - trailerSize);
            if (got == trailerSize && m_trailer.matches(tail)) {
                m_hasTrailer = true;
                m_written = info.st_size - trailerSize;
                const qint64 recorded = m_trailer.recordedLength(tail);
                if (recorded + trailerSize <= m_written && trailerStartsAt(recorded)) {
                    // A kill cut the block after `recorded` short: its payload is not all there.
                    m_written = recorded;
                    if (cutBack())
                        return OpenResult::Resumed;
                } else if (recorded == m_written || writeTrailer(m_written, m_written)) {
                    // A kill after a block but before its trailer got the new length leaves the
                    // old one: the payload is all there, and the trailer now says so.
                    return OpenResult::Resumed;
                }
            }
            close();
            m_written = 0;
            m_hasTrailer = false;
        }
    }

    if (exists && ::unlink(native.constData()) != 0 && errno != ENOENT)
        return OpenResult::CannotDelete;
    m_fd = ::open(native.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    return m_fd >= 0 ? OpenResult::Fresh : OpenResult::CannotCreate;
}

bool PartialFile::trailerStartsAt(qint64 at)
{
    // Marker and key, not the recorded length: a kill may have kept the trailer from getting
    // its new length.
    const qint64 inPage = qMin<qint64>(m_trailer.size() - 4, kPageBytes - at % kPageBytes);
    QByteArray found(static_cast<qsizetype>(inPage), '\0');
    if (::pread(m_fd, found.data(), static_cast<size_t>(inPage), at) != inPage)
        return false;
    return found == m_trailer.bytes(at).left(static_cast<qsizetype>(inPage));
}

bool PartialFile::writeAll(const char* data, qint64 size, qint64 offset)
{
    while (size > 0) {
        const qint64 done = m_writer(m_fd, data, size, offset);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            // A regular file that takes no byte has no room for it.
            m_outOfSpace = done == 0 || errno == ENOSPC || errno == EDQUOT || errno == EFBIG;
            return false;
        }
        data += done;
        size -= done;
        offset += done;
    }
    return true;
}

bool PartialFile::writePayload(const char* data, qint64 size, qint64 offset)
{
    while (size > 0) {
        const qint64 slice = qMin(size, kWriteSliceBytes - offset % kWriteSliceBytes);
        if (!writeAll(data, slice, offset))
            return false;
        data += slice;
        size -= slice;
        offset += slice;
    }
    return true;
}

bool PartialFile::writeTrailer(qint64 at, qint64 recordedLength)
{
    const QByteArray trailer = m_trailer.bytes(recordedLength);
    return writeAll(trailer.constData(), trailer.size(), at);
}

qint64 PartialFile::nextBlockSize(qint64 available) const
{
    if (!m_hasTrailer)
        return available; // nothing to keep valid yet (or, without a trailer, ever)
    const qint64 trailerSize = m_trailer.size();
    qint64 size = available;
    // The new trailer must lie within one page...
    const qint64 endInPage = (m_written + size) % kPageBytes;
    if (endInPage > kPageBytes - trailerSize)
        size -= endInPage - (kPageBytes - trailerSize);
    // ...and after the old one, which has to stand until the block is complete.
    return size >= trailerSize ? size : 0;
}

bool PartialFile::writeBlock(qint64 size)
{
    if (m_fd < 0)
        return false;
    const char* data = m_buffer.data();
    const qint64 start = m_written;
    const qint64 end = start + size;
    if (!m_hasTrailer) {
        if (!writePayload(data, size, start))
            return false;
        if (m_trailer.canResume()) {
            if (!writeTrailer(end, end))
                return false;
            m_hasTrailer = true;
        }
    } else {
        const qint64 firstPageEnd = qMin(end, (start / kPageBytes + 1) * kPageBytes);
        const qint64 head = firstPageEnd - start;
        if (!writeTrailer(end, start) || !writePayload(data + head, size - head, firstPageEnd)
            || !writeAll(data, head, start))
            return false;
        // From here the file resumes at `end`, whether or not the trailer gets its new length.
        m_written = end;
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + size);
        return writeTrailer(end, end);
    }
    m_written = end;
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + size);
    return true;
}

bool PartialFile::cutBack()
{
    if (m_fd < 0)
        return false;
    if (!m_hasTrailer)
        return ::ftruncate(m_fd, m_written) == 0;
    // Rewrites the trailer in place (after a failed block only its first page part may still
    // stand) and cuts off what a failed block left beyond it. The file resumes at m_written
    // throughout.
    return writeTrailer(m_written, m_written) && ::ftruncate(m_fd, m_written + m_trailer.size()) == 0;
}

bool PartialFile::append(const char* data, qint64 size)
{
    if (m_buffer.empty()) {
        m_buffer.reserve(static_cast<size_t>(kBlockBytes));
        m_bufferSince = std::chrono::steady_clock::now();
    }
    while (size > 0) {
        const qint64 room = kBlockBytes - static_cast<qint64>(m_buffer.size());
        const qint64 take = qMin(room, size);
        m_buffer.insert(m_buffer.end(), data, data + take);
        data += take;
        size -= take;
        if (static_cast<qint64>(m_buffer.size()) >= kBlockBytes) {
            if (!writeBlock(nextBlockSize(kBlockBytes)))
                return false;
            m_bufferSince = std::chrono::steady_clock::now();
        }
    }
    return writeIfDue();
}

bool PartialFile::writeIfDue()
{
    if (m_buffer.empty() || std::chrono::steady_clock::now() - m_bufferSince < kMaxBlockAge)
        return true;
    const qint64 size = nextBlockSize(static_cast<qint64>(m_buffer.size()));
    if (size == 0)
        return true; // too little to write yet
    m_bufferSince = std::chrono::steady_clock::now();
    return writeBlock(size);
}

bool PartialFile::suspend()
{
    if (m_fd < 0)
        return false;
    bool written = true;
    while (written && !m_buffer.empty()) {
        const qint64 size = nextBlockSize(static_cast<qint64>(m_buffer.size()));
        if (size == 0)
            break;
        written = writeBlock(size);
    }
    m_buffer.clear();
    if (!m_trailer.canResume())
        return written;
    // The file ends in the trailer of the payload written, also after a block that failed (a
    // full disk), and alone at byte 0 when nothing was written.
    m_hasTrailer = true;
    return cutBack();
}

bool PartialFile::restart()
{
    m_buffer.clear();
    m_written = 0;
    m_hasTrailer = false;
    return m_fd >= 0 && ::ftruncate(m_fd, 0) == 0;
}

bool PartialFile::complete()
{
    if (m_fd < 0)
        return false;
    while (m_hasTrailer && !m_buffer.empty()) {
        const qint64 size = nextBlockSize(static_cast<qint64>(m_buffer.size()));
        if (size == 0)
            break;
        if (!writeBlock(size))
            return false;
    }
    // The last bytes (all of them when no trailer was ever written) go over the trailer, which
    // is cut off right after: the file is then complete, and a complete file has no trailer.
    if (!writePayload(m_buffer.data(), static_cast<qint64>(m_buffer.size()), m_written))
        return false;
    m_written += static_cast<qint64>(m_buffer.size());
    m_buffer.clear();
    m_hasTrailer = false;
    const bool ok = ::ftruncate(m_fd, m_written) == 0;
    close();
    return ok;
}

bool PartialFile::discard()
{
    close();
    m_buffer.clear();
    m_written = 0;
    m_hasTrailer = false;
    return ::unlink(QFile::encodeName(m_path).constData()) == 0 || errno == ENOENT;
}

} // namespace applib

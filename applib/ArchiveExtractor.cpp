/*
 * Unpacks a downloaded archive with libarchive into a fresh staging folder beside the app folder.
 * unpack returns that staging path, and extract also switches it in place of the app folder.
 * Unpacker reads the entries one by one, and StagingTree opens folders by descriptor without
 * following links, so every file, folder and link is made relative to those descriptors. Absolute
 * paths, "..", links that lead out, devices and encrypted entries are refused. A budget from
 * sizeBounds and a periodic free-space check stop an unpack that writes too much. Any failure
 * removes the staging tree, so only a whole unpack is ever handed on.
 */
#include "applib/ArchiveExtractor.h"

#include "applib/AppFolderSwitch.h"
#include "applib/TreeRemoval.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace applib {

namespace {

using Failure = ArchiveExtractor::Failure;
using Result = ArchiveExtractor::Result;

// libarchive turns the names it reads into the locale's character set. A process left in the
// "C" locale would fail on every Chinese name, so this thread reads in a UTF-8 locale (file
// names on disk are UTF-8, as Qt writes them) and goes back to its own afterwards.
class Utf8LocaleScope
{
public:
    Utf8LocaleScope()
    {
        // When the thread's locale already uses UTF-8, nothing changes and the destructor has
        // nothing to undo.
        const char* codeset = ::nl_langinfo(CODESET);
        if (codeset && std::strcmp(codeset, "UTF-8") == 0)
            return;
        // uselocale changes only this thread's locale, so other threads keep theirs. If "C.UTF-8"
        // cannot be made, the scope does nothing and names are read in the current locale.
        m_locale = ::newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        if (m_locale)
            m_previous = ::uselocale(m_locale);
    }
    ~Utf8LocaleScope()
    {
        // The thread switches back before the locale is freed, so it never keeps using a freed
        // locale.
        if (m_locale) {
            ::uselocale(m_previous);
            ::freelocale(m_locale);
        }
    }
    Utf8LocaleScope(const Utf8LocaleScope&) = delete;
    Utf8LocaleScope& operator=(const Utf8LocaleScope&) = delete;

private:
    locale_t m_locale = nullptr;
    locale_t m_previous = nullptr;
};

// Owns one descriptor and closes it at scope exit. release hands the descriptor over, so the
// caller can close it itself and see close's error.
class Fd
{
public:
    explicit Fd(int fd = -1)
        : m_fd(fd)
    {
    }
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

// Nothing an archive brings is writable by anyone but the user.
constexpr mode_t kNotShared = S_IWGRP | S_IWOTH;

// Maps an errno to the failure the page hears. No room, over quota or file too big means DiskFull.
// A link met where none may be (ELOOP) means Unsafe. Anything else means CannotWrite.
Failure failureForErrno(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return Failure::DiskFull;
    case ELOOP:
        return Failure::Unsafe;
    default:
        return Failure::CannotWrite;
    }
}

Result failed(Failure failure, const std::string& entry, const QString& detail)
{
    Result result;
    result.failure = failure;
    result.entry = QString::fromUtf8(entry.c_str());
    result.detail = detail;
    return result;
}

Result systemFailure(const std::string& entry, int error)
{
    return failed(failureForErrno(error), entry, QString::fromLocal8Bit(std::strerror(error)));
}

// Joins the first `count` names with '/'. A count of 0 gives the empty string, and {"a","b","c"}
// with 2 gives "a/b".
std::string joined(const std::vector<std::string>& parts, size_t count)
{
    std::string path;
    for (size_t i = 0; i < count; ++i) {
        if (i)
            path += '/';
        path += parts[i];
    }
    return path;
}

// An archive path as plain names. Both '/' and '\\' separate (archives made on Windows use
// either); empty and "." names are dropped. False for an absolute path or any "..".
bool splitEntryPath(const std::string& raw, std::vector<std::string>* parts)
{
    parts->clear();
    if (raw.empty())
        return true;
    if (raw[0] == '/' || raw[0] == '\\')
        return false;
    std::string part;
    // The loop runs one step past the end with a pretend '/', so the last name is flushed like the
    // others. For "x\\./y/" the names are x and y.
    for (size_t i = 0; i <= raw.size(); ++i) {
        const char c = i < raw.size() ? raw[i] : '/';
        if (c != '/' && c != '\\') {
            part += c;
            continue;
        }
        // ".." is refused even where it would stay inside, as in "a/../b".
        if (part == "..")
            return false;
        if (!part.empty() && part != ".")
            parts->push_back(part);
        part.clear();
    }
    return true;
}

// Whether a link target, read from the folder `linkFolder`, names a place inside the root
// when taken word for word.
bool targetLooksInside(const std::vector<std::string>& linkFolder, const std::string& target)
{
    // Walks the target's names starting from the link's folder, and fails on any ".." that would
    // climb above the root. For a link in a/b, "../../c" ends at c, while "../../../c" fails.
    // Links already on disk are not read here; resolvesInside judges them once all entries are in.
    if (target.empty() || target[0] == '/')
        return false;
    std::vector<std::string> at = linkFolder;
    std::string part;
    for (size_t i = 0; i <= target.size(); ++i) {
        const char c = i < target.size() ? target[i] : '/';
        if (c != '/' && c != '\\') {
            part += c;
            continue;
        }
        if (part == "..") {
            if (at.empty())
                return false;
            at.pop_back();
        } else if (!part.empty() && part != ".") {
            at.push_back(part);
        }
        part.clear();
    }
    return true;
}

// Follows a path under rootFd the way the kernel would, reading the links found on the way
// (a ".." after a link applies to where the link leads). False when it leads out of the root,
// is absolute, or loops.
bool resolvesInside(int rootFd, const std::vector<std::string>& path)
{
    std::deque<std::string> todo(path.begin(), path.end());
    std::vector<std::string> at;
    int hops = 0;
    while (!todo.empty()) {
        const std::string part = todo.front();
        todo.pop_front();
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (at.empty())
                return false;
            at.pop_back();
            continue;
        }
        at.push_back(part);
        char buffer[PATH_MAX];
        const std::string here = joined(at, at.size());
        // readlinkat succeeds only on a link. Its result is not zero-terminated, so only the
        // returned length is used.
        const ssize_t length = ::readlinkat(rootFd, here.c_str(), buffer, sizeof buffer);
        if (length < 0)
            continue; // a folder, a file, or nothing yet: taken as it is
        // At most 40 links are followed. Links that point at each other end in false rather than
        // an endless walk.
        if (++hops > 40)
            return false;
        // The link's own name leaves the path, because its target is resolved from the folder the
        // link lies in.
        at.pop_back();
        const std::string target(buffer, static_cast<size_t>(length));
        if (target.empty() || target[0] == '/')
            return false;
        std::vector<std::string> targetParts;
        std::string piece;
        // Only '/' separates here, as the kernel reads link targets. Empty pieces are skipped by
        // the main loop.
        for (size_t i = 0; i <= target.size(); ++i) {
            const char c = i < target.size() ? target[i] : '/';
            if (c == '/') {
                targetParts.push_back(piece);
                piece.clear();
            } else {
                piece += c;
            }
        }
        todo.insert(todo.begin(), targetParts.begin(), targetParts.end());
    }
    return true;
}

// The folders of the staging tree, opened without following links and kept open while
// entries go into them (archives list a folder's files together).
class StagingTree
{
public:
    explicit StagingTree(int rootFd)
        : m_root(rootFd)
    {
    }
    ~StagingTree() { closeAll(); }
    StagingTree(const StagingTree&) = delete;
    StagingTree& operator=(const StagingTree&) = delete;

    // Closes the folders kept open once there are many. Called between entries only: the
    // descriptors an entry works with stay valid until the next entry.
    void trim()
    {
        // Up to 512 folders stay open; beyond that all cached ones are closed. The root is not in
        // the map and stays open.
        if (m_folders.size() > 512)
            closeAll();
    }

    // The folder made of the first `count` names; created on the way when `create`. -1 with
    // *error (an errno value, ELOOP for a link on the way, ENOTDIR for a file) on failure.
    int folder(const std::vector<std::string>& parts, size_t count, bool create, int* error)
    {
        // A count of 0 is the staging root itself.
        if (count == 0)
            return m_root;
        const std::string key = joined(parts, count);
        const auto cached = m_folders.find(key);
        if (cached != m_folders.end())
            return cached->second;
        // Each prefix is reused from the map when known. Otherwise it is created when asked, then
        // opened from its parent's descriptor, so a link left by an earlier entry is never
        // followed on the way.
        int at = m_root;
        for (size_t i = 0; i < count; ++i) {
            const std::string prefix = joined(parts, i + 1);
            const auto known = m_folders.find(prefix);
            if (known != m_folders.end()) {
                at = known->second;
                continue;
            }
            // EEXIST is accepted, because the folder may come from an earlier entry or from a
            // cache that was trimmed. The openat that follows checks that it is a real folder.
            if (create && ::mkdirat(at, parts[i].c_str(), 0755) != 0 && errno != EEXIST) {
                *error = errno;
                return -1;
            }
            const int next = ::openat(at, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            // fstatat tells a link on the way, reported as ELOOP, from a file there (openat's
            // ENOTDIR) or any other error.
            if (next < 0) {
                struct stat st
                {
                };
                if (::fstatat(at, parts[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
                    *error = ELOOP;
                else
                    *error = errno;
                return -1;
            }
            // The descriptor belongs to the map until closeAll.
            m_folders.emplace(prefix, next);
            at = next;
        }
        return at;
    }

private:
    void closeAll()
    {
        for (const auto& folder : m_folders)
            ::close(folder.second);
        m_folders.clear();
    }

    int m_root;
    std::unordered_map<std::string, int> m_folders;
};

// Makes room for a new entry named `leaf`: an old file or link of that name goes (the archive
// overwrites), a folder stays and the entry is refused.
bool clearForEntry(int folderFd, const char* leaf)
{
    struct stat st
    {
    };
    // When nothing stands under that name, there is already room.
    if (::fstatat(folderFd, leaf, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return true;
    if (S_ISDIR(st.st_mode))
        return false;
    // unlinkat with flags 0 removes the file or link itself, never what a link points at.
    return ::unlinkat(folderFd, leaf, 0) == 0;
}

bool writeAll(int fd, const char* data, size_t size, la_int64_t offset)
{
    while (size > 0) {
        // Each block is written at its own offset, so the holes of sparse entries stay unwritten.
        // A short write goes on from where it stopped, and EINTR retries.
        const ssize_t written = ::pwrite(fd, data, size, offset);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
        offset += written;
    }
    return true;
}

// How much an unpack may write and how much of its file system it must leave free. diskBound:
// the budget is what the disk has room for, not the bound the archive's size sets, so going
// over it means a full disk rather than an oversized archive.
struct SizeBounds
{
    qint64 budget = 0;
    qint64 keepFree = 0;
    bool diskBound = false;
};

class Unpacker
{
public:
    Unpacker(struct archive* archive, int rootFd, const ArchiveExtractor::CancelCheck& cancelled,
             const SizeBounds& bounds)
        : m_archive(archive)
        , m_root(rootFd)
        , m_tree(rootFd)
        , m_cancelled(cancelled)
        , m_bounds(bounds)
    {
    }

    // Unpacks each entry in turn, and the first failure ends the run. Links are checked again only
    // after the last entry, since a later entry can turn a name on an earlier link's way into a
    // link that leads out, though each link passed its word-for-word check alone.
    Result run()
    {
        for (;;) {
            if (isCancelled())
                return failed(Failure::Cancelled, {}, {});
            struct archive_entry* entry = nullptr;
            const int status = archive_read_next_header(m_archive, &entry);
            if (status == ARCHIVE_EOF)
                break;
            const char* rawName = entry ? archive_entry_pathname(entry) : nullptr;
            // Anything below ARCHIVE_WARN, meaning a failed or fatal read, ends the run, as does a
            // header without a name.
            if (status < ARCHIVE_WARN || !rawName)
                return archiveFailure(rawName ? rawName : "");
            const Result done = unpackEntry(entry, rawName);
            if (!done.ok())
                return done;
        }
        for (const auto& link : m_links) {
            if (!resolvesInside(m_root, link))
                return failed(Failure::Unsafe, joined(link, link.size()), QStringLiteral("link leads out"));
        }
        // An archive with only folders or symbolic links is taken as damaged. Hard links count as
        // files.
        if (m_result.files == 0)
            return failed(Failure::Damaged, {}, QStringLiteral("the archive holds no files"));
        return m_result;
    }

private:
    bool isCancelled() const { return m_cancelled && m_cancelled(); }

    // Counts `size` more bytes against the bound, and every so often looks whether the file
    // system still keeps its free reserve (other programs write too).
    Result makeRoom(const std::string& name, qint64 size)
    {
        // m_written adds up the bytes of every file in the archive, not only the current one.
        m_written += size;
        if (m_written > m_bounds.budget)
            return failed(m_bounds.diskBound ? Failure::DiskFull : Failure::TooLarge, name,
                          QStringLiteral("more than %1 bytes").arg(m_bounds.budget));
        m_sinceFreeCheck += size;
        // The file system is asked about every 32 MiB written, not on every block. After blocks of
        // 20 and 15 MiB one check runs, and the counter starts again.
        if (m_sinceFreeCheck >= kFreeCheckInterval) {
            m_sinceFreeCheck = 0;
            struct statvfs fs
            {
            };
            if (::fstatvfs(m_root, &fs) == 0
                && static_cast<qint64>(fs.f_bavail) * static_cast<qint64>(fs.f_frsize) < m_bounds.keepFree)
                return failed(Failure::DiskFull, name, QStringLiteral("the free reserve is reached"));
        }
        return {};
    }

    Result archiveFailure(const std::string& name) const
    {
        const char* text = archive_error_string(m_archive);
        const QString detail = text ? QString::fromUtf8(text) : QString();
        // An entry is taken as encrypted by libarchive's flag or by the words in its message. The
        // words are matched without their first letter, so capitalised and lower-case forms both
        // count.
        const bool encrypted = archive_read_has_encrypted_entries(m_archive) > 0
            || detail.contains(QLatin1String("ncrypt")) || detail.contains(QLatin1String("assphrase"));
        return failed(encrypted ? Failure::Encrypted : Failure::Damaged, name, detail);
    }

    Result unpackEntry(struct archive_entry* entry, const std::string& name)
    {
        std::vector<std::string> parts;
        if (!splitEntryPath(name, &parts))
            return failed(Failure::Unsafe, name, QStringLiteral("absolute path or .."));
        // A name made only of separators or "." is the archive's root. It is skipped and not
        // counted.
        if (parts.empty())
            return {}; // the archive's own root folder
        if (archive_entry_is_encrypted(entry))
            return failed(Failure::Encrypted, name, {});

        m_tree.trim();
        int error = 0;
        // The entry's parent folders are created as needed. The leaf itself is handled by the
        // entry's kind.
        const int folder = m_tree.folder(parts, parts.size() - 1, true, &error);
        if (folder < 0)
            return error == ENOTDIR
                ? failed(Failure::Damaged, name, QStringLiteral("a file stands where a folder goes"))
                : systemFailure(name, error);
        const char* leaf = parts.back().c_str();

        const char* hardlink = archive_entry_hardlink(entry);
        // A hard-link header that also carries data falls through and is written as a regular
        // file.
        const bool carriesData = archive_entry_size_is_set(entry) && archive_entry_size(entry) > 0;
        if (hardlink && !carriesData)
            return linkEntry(name, folder, leaf, hardlink);

        switch (archive_entry_filetype(entry)) {
        case AE_IFDIR:
            return folderEntry(name, parts, archive_entry_perm(entry));
        case AE_IFREG:
            return fileEntry(entry, name, folder, leaf);
        case AE_IFLNK:
            return symlinkEntry(entry, name, parts, folder, leaf);
        default:
            // Any other type, such as a device, fifo or socket, is refused.
            return failed(Failure::Unsafe, name, QStringLiteral("device, pipe or socket"));
        }
    }

    Result folderEntry(const std::string& name, const std::vector<std::string>& parts, mode_t perm)
    {
        int error = 0;
        const int fd = m_tree.folder(parts, parts.size(), true, &error);
        if (fd < 0)
            return error == ENOTDIR
                ? failed(Failure::Damaged, name, QStringLiteral("a file stands where a folder goes"))
                : systemFailure(name, error);
        // With no permission bits the folder gets 0755. Otherwise the owner always gets rwx, so
        // later entries can go inside it, and kNotShared clears group and other write, so 0777
        // becomes 0755. A failing fchmod is ignored.
        const mode_t mode = (perm & 0777) ? ((perm & 0777) | S_IRWXU) : 0755;
        ::fchmod(fd, mode & ~kNotShared);
        return {};
    }

    Result fileEntry(struct archive_entry* entry, const std::string& name, int folder, const char* leaf)
    {
        mode_t mode = archive_entry_perm(entry) & 0777;
        if (mode == 0)
            mode = 0644;
        // The owner can always read and write, and nobody else can write: 0444 becomes 0644, and
        // 0666 becomes 0644.
        mode = (mode | S_IRUSR | S_IWUSR) & ~kNotShared;
        if (!clearForEntry(folder, leaf))
            return failed(Failure::Damaged, name, QStringLiteral("a file over a folder"));
        // The name was just cleared. With O_EXCL and O_NOFOLLOW, anything that appears there in
        // between makes the open fail instead of being written through.
        Fd file(::openat(folder, leaf, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (file.get() < 0)
            return systemFailure(name, errno);

        la_int64_t delivered = 0;
        la_int64_t end = 0;
        unsigned blocks = 0;
        for (;;) {
            const void* data = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            const int status = archive_read_data_block(m_archive, &data, &size, &offset);
            if (status == ARCHIVE_EOF)
                break;
            if (status < ARCHIVE_WARN) {
                if (archive_entry_is_data_encrypted(entry))
                    return failed(Failure::Encrypted, name, {});
                return archiveFailure(name);
            }
            // Blocks must come in rising order. A block that starts before the previous one ended
            // means a damaged archive.
            if (offset < end)
                return failed(Failure::Damaged, name, QStringLiteral("blocks out of order"));
            if (size > 0) {
                const Result room = makeRoom(name, static_cast<qint64>(size));
                if (!room.ok())
                    return room;
                if (!writeAll(file.get(), static_cast<const char*>(data), size, offset))
                    return systemFailure(name, errno);
            }
            delivered += static_cast<la_int64_t>(size);
            end = offset + static_cast<la_int64_t>(size);
            // Cancellation is checked every 64 blocks, not on every block.
            if ((++blocks & 63u) == 0 && isCancelled())
                return failed(Failure::Cancelled, name, {});
        }

        if (archive_entry_size_is_set(entry)) {
            const la_int64_t declared = archive_entry_size(entry);
            // Only sparse entries may deliver fewer bytes than they hold: the holes.
            const bool sparse = archive_entry_sparse_count(entry) > 0;
            // A sparse entry must only not end past its declared size. With 1000 declared and
            // blocks ending at 600 it passes, and ftruncate grows the file to 1000 to leave the
            // trailing hole. Any other entry must deliver exactly the declared bytes.
            if (sparse ? end > declared : delivered != declared)
                return failed(Failure::Incomplete, name,
                              QStringLiteral("%1 of %2 bytes").arg(delivered).arg(static_cast<qint64>(declared)));
            if (sparse && ::ftruncate(file.get(), declared) != 0)
                return systemFailure(name, errno);
        }
        if (archive_entry_mtime_is_set(entry)) {
            // The access time is left as it is (UTIME_OMIT), and the modification time comes from
            // the archive. A failure here is ignored.
            const timespec times[2]
                = { { 0, UTIME_OMIT }, { archive_entry_mtime(entry), archive_entry_mtime_nsec(entry) } };
            ::futimens(file.get(), times);
        }
        // close's result is checked, because a delayed write error can show up only there.
        if (::close(file.release()) != 0)
            return systemFailure(name, errno);
        ++m_result.files;
        return {};
    }

    Result symlinkEntry(struct archive_entry* entry, const std::string& name, const std::vector<std::string>& parts,
                        int folder, const char* leaf)
    {
        const char* target = archive_entry_symlink(entry);
        if (!target || !*target)
            return failed(Failure::Damaged, name, QStringLiteral("link without target"));
        // The link's folder is its path without its own name.
        const std::vector<std::string> linkFolder(parts.begin(), parts.end() - 1);
        if (!targetLooksInside(linkFolder, target))
            return failed(Failure::Unsafe, name, QStringLiteral("link leads out: ") + QString::fromUtf8(target));
        if (!clearForEntry(folder, leaf))
            return failed(Failure::Damaged, name, QStringLiteral("a link over a folder"));
        if (::symlinkat(target, folder, leaf) != 0)
            return systemFailure(name, errno);
        // Kept for the check over the whole tree that run makes once all entries are in.
        m_links.push_back(parts);
        return {};
    }

    Result linkEntry(const std::string& name, int folder, const char* leaf, const std::string& target)
    {
        std::vector<std::string> targetParts;
        // A hard link's target is an archive path, so it is split by the same rules and refused on
        // an absolute path or "..".
        if (!splitEntryPath(target, &targetParts) || targetParts.empty())
            return failed(Failure::Unsafe, name,
                          QStringLiteral("hard link leads out: ") + QString::fromUtf8(target.c_str()));
        int error = 0;
        // With create false, the target's folders must already exist from earlier entries. A link
        // on that way is reported as Unsafe.
        const int targetFolder = m_tree.folder(targetParts, targetParts.size() - 1, false, &error);
        if (targetFolder < 0)
            return error == ELOOP ? failed(Failure::Unsafe, name, QStringLiteral("hard link through a link"))
                                  : failed(Failure::Damaged, name, QStringLiteral("hard link to nothing"));
        struct stat st
        {
        };
        const char* targetLeaf = targetParts.back().c_str();
        if (::fstatat(targetFolder, targetLeaf, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return failed(Failure::Damaged, name, QStringLiteral("hard link to nothing"));
        // Only a regular file is linked; a symbolic link or folder as target is refused.
        if (!S_ISREG(st.st_mode))
            return failed(Failure::Unsafe, name, QStringLiteral("hard link to a link or folder"));
        if (!clearForEntry(folder, leaf))
            return failed(Failure::Damaged, name, QStringLiteral("a link over a folder"));
        if (::linkat(targetFolder, targetLeaf, folder, leaf, 0) != 0)
            return systemFailure(name, errno);
        // A hard link counts as one more file, like a written one.
        ++m_result.files;
        return {};
    }

    struct archive* m_archive;
    int m_root;
    StagingTree m_tree;
    // 32 MiB between two free-space checks.
    static constexpr qint64 kFreeCheckInterval = 32 * 1024 * 1024;

    // A reference to the caller's check. It stays valid because Unpacker only lives within
    // unpack's call.
    const ArchiveExtractor::CancelCheck& m_cancelled;
    const SizeBounds m_bounds;
    qint64 m_written = 0;
    qint64 m_sinceFreeCheck = 0;
    std::vector<std::vector<std::string>> m_links;
    Result m_result;
};

// What an unpack into the folder may write, and the free bytes it must leave, by the limits.
// A budget <= 0 when the file system is already at its reserve.
SizeBounds sizeBounds(int folderFd, qint64 archiveSize, const ArchiveExtractor::Limits& limits)
{
    SizeBounds bounds;
    // The archive bound is the larger of minimumBound and the archive's size times archiveRatio. A
    // 10 MiB archive with a ratio of 20 may write 200 MiB, unless minimumBound is larger.
    bounds.budget = std::max(limits.minimumBound, archiveSize * limits.archiveRatio);
    struct statvfs fs
    {
    };
    // Without statvfs there is no reserve and no disk bound, only the archive bound.
    if (::fstatvfs(folderFd, &fs) != 0)
        return bounds;
    const qint64 unit = static_cast<qint64>(fs.f_frsize);
    // The reserve is a fraction of the whole file system, capped. A 100 GiB file system with a
    // fraction of 0.05 keeps 5 GiB free, unless keepFreeCap is smaller.
    bounds.keepFree = std::min(static_cast<qint64>(limits.keepFreeFraction * static_cast<double>(fs.f_blocks) * unit),
                               limits.keepFreeCap);
    const qint64 room = static_cast<qint64>(fs.f_bavail) * unit - bounds.keepFree;
    // When the disk has room for less than the bound, the disk sets the budget, and going over it
    // reports DiskFull. room is zero or negative once free space is already under the reserve.
    if (room < bounds.budget) {
        bounds.budget = room;
        bounds.diskBound = true;
    }
    return bounds;
}

} // namespace

// The notice text for each failure. None has no text.
QString ArchiveExtractor::failureText(Failure failure)
{
    switch (failure) {
    case Failure::None:
        return {};
    case Failure::Missing:
        return QStringLiteral("找不到下载的软件包，安装失败");
    case Failure::Damaged:
        return QStringLiteral("软件包已损坏，安装失败");
    case Failure::Incomplete:
        return QStringLiteral("软件包不完整，安装失败");
    case Failure::Encrypted:
        return QStringLiteral("软件包已加密，无法安装");
    case Failure::Unsafe:
        return QStringLiteral("软件包含不安全的路径，已停止安装");
    case Failure::TooLarge:
        return QStringLiteral("软件包解压后过大，已停止安装");
    case Failure::DiskFull:
        return QStringLiteral("磁盘空间不足，安装失败");
    case Failure::CannotWrite:
        return QStringLiteral("无法写入软件目录，安装失败");
    case Failure::CannotRecord:
        return QStringLiteral("无法保存软件版本记录，安装失败");
    case Failure::Cancelled:
        return QStringLiteral("安装已取消");
    }
    return {};
}

ArchiveExtractor::Result ArchiveExtractor::unpack(const QString& archivePath, const QString& appFolder,
                                                  const Options& options, QString* staging)
{
    const QFileInfo archiveInfo(archivePath);
    if (!archiveInfo.isFile())
        return failed(Failure::Missing, {}, archivePath);
    // cleanPath drops a trailing '/', so the app folder's own name is what gets checked. A path
    // with no last name is refused.
    const QString app = QDir::cleanPath(appFolder);
    const QString parent = QFileInfo(app).path();
    if (QFileInfo(app).fileName().isEmpty() || !QDir().mkpath(parent))
        return failed(Failure::CannotWrite, {}, parent);
    // What an earlier run of this app left (a kill during an unpack or a switch) goes first.
    AppFolderSwitch::recover(app);

    int error = 0;
    // The staging folder is made beside the app folder. When it cannot be made, the path is empty
    // and error holds the errno.
    const QString stagingPath = AppFolderSwitch::makeStaging(app, &error);
    if (stagingPath.isEmpty())
        return systemFailure(parent.toStdString(), error);
    const QByteArray stagingName = QFile::encodeName(stagingPath);
    // Opened without following links. Every entry is then made relative to this descriptor, never
    // by path.
    Fd stagingFd(::open(stagingName.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (stagingFd.get() < 0) {
        // errno is kept before rmdir can change it.
        const int openError = errno;
        ::rmdir(stagingName.constData());
        return systemFailure(stagingName.toStdString(), openError);
    }

    const SizeBounds bounds = sizeBounds(stagingFd.get(), archiveInfo.size(), options.limits);
    Result result;
    // When there is no room at all, the archive is not even opened.
    if (bounds.budget <= 0) {
        result = failed(Failure::DiskFull, {}, QStringLiteral("the free reserve is reached"));
    } else {
        // The locale switch lasts only while the archive is read.
        const Utf8LocaleScope utf8;
        struct archive* archive = archive_read_new();
        archive_read_support_format_all(archive);
        archive_read_support_filter_all(archive);
        const QByteArray path = QFile::encodeName(archivePath);
        // The archive is read in blocks of 1 MiB.
        if (archive_read_open_filename(archive, path.constData(), 1 << 20) != ARCHIVE_OK) {
            const char* text = archive_error_string(archive);
            result = failed(Failure::Damaged, {}, text ? QString::fromUtf8(text) : QString());
        } else {
            result = Unpacker(archive, stagingFd.get(), options.cancelled, bounds).run();
        }
        archive_read_free(archive);
    }

    // A cancel that comes after the last entry still throws the unpack away.
    if (result.ok() && options.cancelled && options.cancelled())
        result = failed(Failure::Cancelled, {}, {});
    if (!result.ok()) {
        // Every failure removes the whole staging tree, so staging is set only on success.
        TreeRemoval::removeTree(stagingPath);
        return result;
    }
    *staging = stagingPath;
    return result;
}

ArchiveExtractor::Result ArchiveExtractor::extract(const QString& archivePath, const QString& appFolder,
                                                   const CancelCheck& cancelled)
{
    QString staging;
    // extract passes default Limits along with the caller's cancel check.
    Result result = unpack(archivePath, appFolder, Options { cancelled, {} }, &staging);
    if (!result.ok())
        return result;
    QString detail;
    // Any outcome but Switched becomes CannotWrite with commit's detail, and the unused staging
    // tree is removed.
    if (AppFolderSwitch::commit(staging, appFolder, true, std::nullopt, &detail)
        != AppFolderSwitch::Outcome::Switched) {
        TreeRemoval::removeTree(staging);
        return failed(Failure::CannotWrite, {}, detail);
    }
    return result;
}

} // namespace applib

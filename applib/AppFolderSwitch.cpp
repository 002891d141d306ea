/*
 * Replaces an installed app folder with a freshly unpacked one so that a kill at any moment can be
 * finished or undone on the next start. commit() opens the staging folder and, if asked, carries
 * the installed folder's own files into it. It then writes a JSON journal beside the app folder,
 * swaps the folders, writes the version record, and finally removes the journal and the displaced
 * folder. recover() compares the live folder's device:inode with the journaled one to decide
 * between completing the switch and undoing it. Leftover names are built from the app name, a tag
 * and mkdtemp's six-character suffix, and recoverAll() parses those names back to find the apps to
 * recover. The journal is written before any rename, so any later kill leaves recover() enough to
 * act on.
 */
#include "applib/AppFolderSwitch.h"

#include "applib/AppKind.h"
#include "applib/TreeRemoval.h"
#include "applib/VersionRecords.h"
#include "platform/AtomicFile.h"
#include "platform/CompactJson.h"
#include "platform/JsonReader.h"
#include "platform/Trace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <json/json.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace applib {

namespace {

// appOfLeftover and isLeftoverOf rely on every staging and aside name ending in exactly this many
// characters after its tag.
constexpr int kSuffixLength = 6; // mkdtemp's
constexpr int kMaxDepth = 256; // folders nested deeper are not carried over
// For an app folder named 42 these give .42.unpacking-XXXXXX, .42.old-XXXXXX and .42.switch beside
// it, as built by Place::sibling.
const QString kStagingTag = QStringLiteral(".unpacking-");
const QString kAsideTag = QStringLiteral(".old-");
const QString kJournalTag = QStringLiteral(".switch");

// Owns one descriptor and closes it when it goes out of scope, so every early return in
// copyFileAt, carryOver and commit releases what was opened. Copying is deleted so the descriptor
// is closed only once.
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

private:
    int m_fd;
};

// Opens a subfolder relative to an open folder. O_NOFOLLOW makes it fail on a symbolic link, so
// the walk never leaves the tree through a link, and O_DIRECTORY makes it fail on anything but a
// folder.
int openFolderAt(int at, const char* name)
{
    return ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Where the app folder stands: its parent (the kind folder) and its name.
struct Place
{
    QString parent;
    QString name;

    // cleanPath drops a trailing slash, so /data/Applib/42/ still splits into parent /data/Applib
    // and name 42 rather than an empty name.
    explicit Place(const QString& appFolder)
    {
        const QFileInfo info(QDir::cleanPath(appFolder));
        parent = info.path();
        name = info.fileName();
    }
    QString live() const { return parent + QLatin1Char('/') + name; }
    QString sibling(const QString& tag, const QString& suffix) const
    {
        return parent + QLatin1Char('/') + QLatin1Char('.') + name + tag + suffix;
    }
    QString journal() const { return sibling(kJournalTag, QString()); }
    // The parent of the kind folder: for /data/Applib/42 this is /data, the folder handed to
    // VersionRecords.
    QString dataDir() const { return QFileInfo(parent).path(); }
};

// A folder's identity, which a rename keeps: device and inode.
QString identity(const QString& path)
{
    struct stat st
    {
    };
    // lstat does not follow links, so a link standing where a folder is expected gives an empty
    // identity and never matches a journaled one.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return {};
    return QStringLiteral("%1:%2").arg(static_cast<qulonglong>(st.st_dev)).arg(static_cast<qulonglong>(st.st_ino));
}

bool exists(const QString& path)
{
    struct stat st
    {
    };
    // A dangling link counts as present, because its target is not looked at.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

bool renamePath(const QString& from, const QString& to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

void syncFolder(const QString& path)
{
    // Flushing the folder makes the renames done in it durable. A folder that cannot be opened is
    // skipped without error.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Used when linkat fails. O_EXCL makes it fail rather than overwrite an entry already in the
// target, and the new file gets the source's permission bits. Reads and writes retry on EINTR, and
// a partial write continues from where it stopped.
bool copyFileAt(int fromFolder, const char* name, int toFolder, mode_t mode)
{
    Fd in(::openat(fromFolder, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (in.get() < 0)
        return false;
    Fd out(::openat(toFolder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 07777));
    if (out.get() < 0)
        return false;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
        // Success is reported only at end of input, after every byte read has been written.
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t written = ::write(out.get(), buffer + done, static_cast<size_t>(n - done));
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            done += written;
        }
    }
}

// Gives the staging folder `to` every entry of the installed folder `from` that the archive did
// not bring: files as hard links (a copy where linking is not possible), links as links,
// folders by walking into them. What the archive brings wins.
bool carryOver(int from, int to, int depth, QString* detail)
{
    // A subtree deeper than kMaxDepth is not walked, and success is still reported so the switch
    // goes on without it.
    if (depth > kMaxDepth)
        return true;
    for (const std::string& name : TreeRemoval::entriesOf(from)) {
        struct stat source
        {
        };
        if (::fstatat(from, name.c_str(), &source, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // gone meanwhile
        struct stat target
        {
        };
        // The entry is looked at without following links. Any entry of the same name already in
        // the staging folder, of whatever type, decides what happens below.
        const bool inNew = ::fstatat(to, name.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0;
        bool ok = true;
        if (S_ISDIR(source.st_mode)) {
            // A folder merges into a staging folder of the same name, but never replaces a file or
            // link the archive put there.
            if (inNew && !S_ISDIR(target.st_mode))
                continue;
            // A folder only the old version has is created with its old permission bits and then
            // filled by the recursive call.
            if (!inNew && ::mkdirat(to, name.c_str(), source.st_mode & 07777) != 0)
                ok = false;
            if (ok) {
                Fd sub(openFolderAt(from, name.c_str()));
                Fd subNew(openFolderAt(to, name.c_str()));
                // Both sides are opened with O_NOFOLLOW, so a link on either side makes the open
                // fail and stops the whole carry-over.
                ok = sub.get() >= 0 && subNew.get() >= 0 && carryOver(sub.get(), subNew.get(), depth + 1, detail);
                if (!ok && detail && detail->isEmpty())
                    *detail = QString::fromLocal8Bit(std::strerror(errno));
                if (!ok)
                    return false;
            }
        } else if (inNew) {
            // Files and links the archive also brings stay as the archive made them.
            continue;
        } else if (S_ISREG(source.st_mode)) {
            // A hard link shares the old file's data without copying it; only when linking fails
            // is the file copied byte by byte.
            ok = ::linkat(from, name.c_str(), to, name.c_str(), 0) == 0
                || copyFileAt(from, name.c_str(), to, source.st_mode);
        } else if (S_ISLNK(source.st_mode)) {
            char buffer[PATH_MAX];
            // One byte is kept free for the terminator, which readlinkat does not write. A link
            // that cannot be read leaves ok true and is not carried.
            const ssize_t length = ::readlinkat(from, name.c_str(), buffer, sizeof buffer - 1);
            if (length >= 0) {
                buffer[length] = '\0';
                ok = ::symlinkat(buffer, to, name.c_str()) == 0;
            }
        }
        // Entries of other types (fifos, sockets, devices) reach here with ok still true and are
        // not carried.
        if (!ok) {
            if (detail)
                *detail = QString::fromUtf8(name.c_str()) + QStringLiteral(": ")
                    + QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
    }
    return true;
}

// Holds what recover() needs to finish or undo a switch. It records the names, not paths, of the
// staging and aside folders, the staging folder's device:inode, and the record to write once the
// new version is in place.
struct Journal
{
    QString staging;
    QString aside;
    QString identity;
    std::optional<AppFolderSwitch::Record> record;
};

QByteArray journalText(const Journal& j)
{
    Json::Value root(Json::objectValue);
    root["Staging"] = j.staging.toStdString();
    root["Aside"] = j.aside.toStdString();
    root["Identity"] = j.identity.toStdString();
    if (j.record) {
        Json::Value record(Json::objectValue);
        // Kind is stored as its enum number and read back through appKindOf, which maps 1 to
        // Applib and any other number to WeApplib.
        record["Kind"] = static_cast<int>(j.record->kind);
        record["Id"] = j.record->id.toStdString();
        record["Version"] = j.record->version.toStdString();
        root["Record"] = record;
    }
    return platform::CompactJson::write(root);
}

bool readJournal(const QString& path, Journal* j)
{
    QFile file(path);
    // A journal that is missing, unreadable or larger than 64 KiB is treated as unreadable, and
    // recover() then only deletes it.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 64 * 1024)
        return false;
    Json::Value root;
    if (!platform::JsonReader::parse(file.readAll(), &root) || !root.isObject())
        return false;
    const auto text
        = [](const Json::Value& v) { return v.isString() ? QString::fromStdString(v.asString()) : QString(); };
    j->staging = text(root["Staging"]);
    j->aside = text(root["Aside"]);
    j->identity = text(root["Identity"]);
    const Json::Value& record = root["Record"];
    // A record without an integer Kind is dropped, so no record is written for that journal.
    if (record.isObject() && record["Kind"].isInt())
        j->record = AppFolderSwitch::Record { appKindOf(record["Kind"].asInt()), text(record["Id"]),
                                              text(record["Version"]) };
    // Only names beside the app folder: a journal never sends the clean-up elsewhere.
    const auto plain = [](const QString& name) {
        return name.startsWith(QLatin1Char('.')) && !name.contains(QLatin1Char('/')) && name != QLatin1String(".")
            && name != QLatin1String("..");
    };
    // A non-empty identity is required: the identity of a missing live folder is empty, and
    // without this check it would match and the swap would be taken as done. An empty staging or
    // aside name fails plain() because it lacks the leading dot.
    return plain(j->staging) && plain(j->aside) && !j->identity.isEmpty();
}

bool recordVersion(const Place& place, const AppFolderSwitch::Record& record)
{
    return VersionRecords::RecordVersion(place.dataDir(), record.kind, record.id, record.version);
}

// The app whose staging or aside folder, or journal, `entry` is; empty when it is none of them.
QString appOfLeftover(const QString& entry)
{
    // Example: .42.switch gives 42. For .42.unpacking-Ab12Cd (20 characters) the tag is looked for
    // at 20-6-11 = 3, where it is found, giving 42. Names that match neither form, such as 42 or
    // .hidden, give an empty result.
    if (!entry.startsWith(QLatin1Char('.')))
        return {};
    // The size check keeps a bare .switch from yielding an empty app name.
    if (entry.endsWith(kJournalTag) && entry.size() > 1 + kJournalTag.size())
        return entry.mid(1, entry.size() - 1 - kJournalTag.size());
    for (const QString& tag : { kStagingTag, kAsideTag }) {
        const qsizetype at = entry.size() - kSuffixLength - tag.size();
        // at > 1 requires at least one character of app name between the leading dot and the tag.
        if (at > 1 && entry.mid(at, tag.size()) == tag)
            return entry.mid(1, at - 1);
    }
    return {};
}

bool isLeftoverOf(const QString& entry, const QString& name, const QString& tag)
{
    const QString prefix = QLatin1Char('.') + name + tag;
    // The name is matched literally and the tag must follow it directly, so app 4 does not claim
    // .42.old-Ab12Cd. The suffix must be exactly six characters long.
    return entry.size() == prefix.size() + kSuffixLength && entry.startsWith(prefix);
}

} // namespace

QString AppFolderSwitch::stagingPrefix(const QString& appName)
{
    return QLatin1Char('.') + appName + kStagingTag;
}

QString AppFolderSwitch::makeStaging(const QString& appFolder, int* error)
{
    const Place place(appFolder);
    // mkdtemp replaces the six X's and creates the folder with mode 0700. On failure errno is
    // passed back through error and the result is empty.
    QByteArray pattern = QFile::encodeName(place.sibling(kStagingTag, QStringLiteral("XXXXXX")));
    if (!::mkdtemp(pattern.data())) {
        if (error)
            *error = errno;
        return {};
    }
    return QFile::decodeName(pattern);
}

AppFolderSwitch::Outcome AppFolderSwitch::commit(const QString& staging, const QString& appFolder, bool keepAppFiles,
                                                 const std::optional<Record>& record, QString* detail,
                                                 const Seams* seams)
{
    // Reports each milestone to the test seam; when no seam is given it does nothing.
    const auto reached = [seams](Step step) {
        if (seams && seams->after)
            seams->after(step);
    };
    const bool withoutExchange = seams && seams->withoutExchange;
    const Place place(appFolder);
    const QString live = place.live();
    const QByteArray liveName = QFile::encodeName(live);
    const QByteArray stagingName = QFile::encodeName(staging);
    // Reads errno at the moment it is called, so each failure branch calls it before any clean-up
    // that could change errno.
    const auto fail = [&](Outcome outcome, const QString& what) {
        if (detail)
            *detail = what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        return outcome;
    };

    // The staging folder is held open from here on: carryOver writes through this descriptor and
    // fchmod uses it.
    Fd stagingFd(::open(stagingName.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (stagingFd.get() < 0)
        return fail(Outcome::CannotSwitch, staging);
    struct stat liveStat
    {
    };
    bool liveExists = ::lstat(liveName.constData(), &liveStat) == 0;
    if (liveExists && !S_ISDIR(liveStat.st_mode)) {
        // A file or a link where the folder goes: removed, never followed.
        if (::unlink(liveName.constData()) != 0)
            return fail(Outcome::CannotSwitch, live);
        liveExists = false;
    }
    // Only runs when an old folder exists and its files are to be kept; a reinstall starts from
    // the archive alone. A failure here leaves the live folder untouched and no journal written.
    if (keepAppFiles && liveExists) {
        Fd liveFd(::open(liveName.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        QString why;
        if (liveFd.get() < 0 || !carryOver(liveFd.get(), stagingFd.get(), 0, &why)) {
            if (detail)
                *detail = why.isEmpty() ? live : why;
            return Outcome::CannotSwitch;
        }
    }
    // mkdtemp made it private; it becomes the app folder.
    ::fchmod(stagingFd.get(), 0755);

    Journal journal;
    // Example: the staging folder /data/Applib/.42.unpacking-Ab12Cd gives the journal names
    // .42.unpacking-Ab12Cd and .42.old-Ab12Cd, and the journal /data/Applib/.42.switch. The aside
    // name reuses the staging folder's random suffix.
    journal.staging = QFileInfo(staging).fileName();
    journal.aside = QLatin1Char('.') + place.name + kAsideTag + journal.staging.right(kSuffixLength);
    // The identity is taken before any rename and is kept by each rename, which lets recover()
    // tell whether the live folder is already the new one. If the staging path is no longer a
    // folder, the identity is empty and the switch stops here.
    journal.identity = identity(staging);
    journal.record = record;
    const QString aside = place.parent + QLatin1Char('/') + journal.aside;
    const QString journalPath = place.journal();
    if (journal.identity.isEmpty() || !platform::AtomicFile::write(journalPath, journalText(journal)))
        return fail(Outcome::CannotSwitch, journalPath);
    reached(Step::JournalWritten);

    bool exchanged = false;
    bool setAside = false;
    // RENAME_EXCHANGE swaps both names in one step, so the app folder name is never missing. The
    // old version ends up under the staging name.
    if (liveExists) {
        if (!withoutExchange
            && ::renameat2(AT_FDCWD, stagingName.constData(), AT_FDCWD, liveName.constData(), RENAME_EXCHANGE) == 0) {
            exchanged = true;
        } else if (withoutExchange || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
            // A file system without the exchange: the old folder aside, the new one in its place.
            if (!renamePath(live, aside)) {
                const Outcome out = fail(Outcome::CannotSwitch, live);
                QFile::remove(journalPath);
                return out;
            }
            reached(Step::OldSetAside);
            // Between these two renames there is no app folder at all. A kill here is handled by
            // recover(), which finds no identity match and renames the aside folder back.
            if (!renamePath(staging, live)) {
                const Outcome out = fail(Outcome::CannotSwitch, live);
                renamePath(aside, live);
                QFile::remove(journalPath);
                return out;
            }
            setAside = true;
        } else {
            // The exchange failed for a reason other than missing support (only EINVAL, ENOSYS and
            // EOPNOTSUPP count as that). Nothing has moved, so only the journal is removed.
            const Outcome out = fail(Outcome::CannotSwitch, live);
            QFile::remove(journalPath);
            return out;
        }
    } else if (!renamePath(staging, live)) {
        // With no old folder, a plain rename is the whole swap; when it fails, nothing has moved.
        const Outcome out = fail(Outcome::CannotSwitch, live);
        QFile::remove(journalPath);
        return out;
    }
    // The swap is made durable before the record is written, so the record does not describe a
    // folder that a crash could still roll back.
    syncFolder(place.parent);
    reached(Step::Swapped);

    // Without a record this step is skipped. An exchange is undone by a second exchange. Otherwise
    // the new folder is renamed back to the staging name, and the old folder returns only if it
    // had been set aside.
    if (record && !recordVersion(place, *record)) {
        // The folder must match its record: the old version goes back in place.
        const bool undone = exchanged
            ? ::renameat2(AT_FDCWD, stagingName.constData(), AT_FDCWD, liveName.constData(), RENAME_EXCHANGE) == 0
            : renamePath(live, staging) && (!setAside || renamePath(aside, live));
        // When it cannot go back, the journal stays and the next start records the new version.
        if (undone)
            QFile::remove(journalPath);
        if (detail)
            *detail = QStringLiteral("version record");
        platform::Trace::event(QStringLiteral("applib-switch-undone"), place.name);
        return Outcome::CannotRecord;
    }
    reached(Step::Recorded);
    // The journal goes before the old version is deleted. A kill during that removal leaves only a
    // leftover without a journal, which recover() clears by its name.
    QFile::remove(journalPath);
    // After an exchange the old version sits under the staging name.
    if (exchanged)
        TreeRemoval::removeTree(staging);
    if (setAside)
        TreeRemoval::removeTree(aside);
    return Outcome::Switched;
}

void AppFolderSwitch::recover(const QString& appFolder)
{
    const Place place(appFolder);
    const QString live = place.live();
    const QString journalPath = place.journal();
    if (exists(journalPath)) {
        Journal journal;
        bool finished = true;
        // An unreadable journal is deleted, since finished stays true; the name scan below still
        // deals with its folders.
        if (readJournal(journalPath, &journal)) {
            const QString staging = place.parent + QLatin1Char('/') + journal.staging;
            const QString aside = place.parent + QLatin1Char('/') + journal.aside;
            // A match means the live folder is the staging folder renamed into place, so the swap
            // happened.
            if (identity(live) == journal.identity) {
                // The new version is in place: what is left is its record and the old version.
                if (journal.record)
                    finished = recordVersion(place, *journal.record);
                TreeRemoval::removeTree(staging);
                TreeRemoval::removeTree(aside);
                platform::Trace::event(QStringLiteral("applib-switch-completed"), place.name);
            } else {
                // The swap never happened: the new version goes, the old one comes back.
                TreeRemoval::removeTree(staging);
                // Only the two-step form can leave the app folder missing with the old one aside;
                // otherwise the old folder is still live.
                if (!exists(live) && exists(aside))
                    renamePath(aside, live);
                platform::Trace::event(QStringLiteral("applib-switch-undone"), place.name);
            }
        }
        if (finished)
            QFile::remove(journalPath);
    }

    // Runs whether or not a journal existed. QDir::Hidden is needed because every leftover name
    // starts with a dot. Staging folders are deleted, and an aside folder is restored when there
    // is no app folder, else deleted.
    const QStringList entries
        = QDir(place.parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        const QString path = place.parent + QLatin1Char('/') + entry;
        if (isLeftoverOf(entry, place.name, kStagingTag)) {
            TreeRemoval::removeTree(path);
        } else if (isLeftoverOf(entry, place.name, kAsideTag)) {
            if (!exists(live))
                renamePath(path, live);
            else
                TreeRemoval::removeTree(path);
        }
    }
}

void AppFolderSwitch::recoverAll(const QString& dataDir)
{
    // Only names built by appOfLeftover are collected, so apps with no journal or leftover are not
    // touched. The set makes an app with several leftovers be recovered once.
    for (AppKind kind : { AppKind::Applib, AppKind::WeApplib }) {
        const QString kindFolder = dataDir + QLatin1Char('/') + kindFolderName(kind);
        QSet<QString> apps;
        const QStringList entries
            = QDir(kindFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& entry : entries) {
            const QString app = appOfLeftover(entry);
            if (!app.isEmpty())
                apps.insert(app);
        }
        for (const QString& app : apps)
            recover(kindFolder + QLatin1Char('/') + app);
    }
}

} // namespace applib

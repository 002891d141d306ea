// App archives of any content (applib::ArchiveExtractor::unpack, libarchive in process). Each
// input is the archive file; it is unpacked for the app folder <tmp>/root/dest, whose staging
// folder goes beside it, next to a canary folder holding one file. Rules: a failed unpack leaves
// nothing; a successful one leaves exactly one staging folder, holding folders, files and links
// only, nothing writable by others, no file linked to the canary, and no link that leads out of
// it, however its links chain; the canary stays as it was and nothing else appears in <tmp> or
// <tmp>/root. The size bound is lowered to 16 MiB so an archive that unpacks to gigabytes is
// refused quickly.
#include "applib/ArchiveExtractor.h"
#include "applib/TreeRemoval.h"
#include "fuzz/FuzzSupport.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using applib::ArchiveExtractor;
namespace fs = std::filesystem;

const QByteArray kCanaryText("the app folder's neighbour");

std::vector<std::string> namesOf(const std::string& path)
{
    std::vector<std::string> names;
    std::string name;
    for (const char c : path + '/') {
        if (c != '/') {
            name += c;
        } else if (!name.empty()) {
            names.push_back(name);
            name.clear();
        }
    }
    return names;
}

std::string pathOf(const std::vector<std::string>& names)
{
    std::string path;
    for (const std::string& name : names)
        path += '/' + name;
    return path.empty() ? "/" : path;
}

// Follows `inside` (a path below root) as the kernel would: links are read and followed, a ".."
// after a link applies to where the link leads, names that do not exist are taken as they are.
// False when any step leaves root (an absolute target starts outside it). A chain of more than
// 40 links cannot be followed by anyone, so it stays inside.
bool staysInside(const std::string& root, const std::string& inside)
{
    const std::vector<std::string> rootNames = namesOf(root);
    std::vector<std::string> at = rootNames;
    std::vector<std::string> todo = namesOf(inside);
    std::reverse(todo.begin(), todo.end()); // taken from the back
    int hops = 0;
    while (!todo.empty()) {
        const std::string name = todo.back();
        todo.pop_back();
        if (name == ".")
            continue;
        if (name == "..") {
            if (at.size() <= rootNames.size())
                return false;
            at.pop_back();
            continue;
        }
        at.push_back(name);
        char target[PATH_MAX];
        const ssize_t length = ::readlink(pathOf(at).c_str(), target, sizeof target);
        if (length < 0)
            continue;
        if (++hops > 40)
            return true;
        at.pop_back();
        const std::string link(target, static_cast<std::size_t>(length));
        if (link.empty() || link[0] == '/')
            return false;
        std::vector<std::string> more = namesOf(link);
        std::reverse(more.begin(), more.end());
        todo.insert(todo.end(), more.begin(), more.end());
    }
    return true;
}

std::vector<std::string> entriesOf(const QString& folder)
{
    std::vector<std::string> names;
    const QStringList list
        = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : list)
        names.push_back(name.toStdString());
    return names;
}

void checkStaging(const std::string& staging, ino_t canaryInode)
{
    std::error_code error;
    for (fs::recursive_directory_iterator it(staging, error), end; it != end; it.increment(error)) {
        FUZZ_CHECK(!error, error.message());
        const std::string path = it->path().string();
        struct stat st
        {
        };
        FUZZ_CHECK(::lstat(path.c_str(), &st) == 0, path);
        FUZZ_CHECK(S_ISDIR(st.st_mode) || S_ISREG(st.st_mode) || S_ISLNK(st.st_mode), "a special file: " + path);
        if (S_ISLNK(st.st_mode)) {
            FUZZ_CHECK(staysInside(staging, path.substr(staging.size())), "a link leads out: " + path);
            continue;
        }
        FUZZ_CHECK((st.st_mode & (S_IWGRP | S_IWOTH)) == 0, "writable by others: " + path);
        if (S_ISREG(st.st_mode))
            FUZZ_CHECK(st.st_ino != canaryInode, "a file linked to the canary: " + path);
    }
    FUZZ_CHECK(!error, error.message());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString base = fuzz::processTempDir() + QStringLiteral("/archive");
    const QString root = base + QStringLiteral("/root");
    const QString canary = root + QStringLiteral("/canary");
    const QString canaryFile = canary + QStringLiteral("/keep");
    const QString archive = base + QStringLiteral("/app.rar");
    applib::TreeRemoval::removeTree(base);
    FUZZ_CHECK(QDir().mkpath(canary), "");
    {
        QFile file(canaryFile);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly) && file.write(kCanaryText) == kCanaryText.size(), "");
        QFile input(archive);
        FUZZ_CHECK(input.open(QIODevice::WriteOnly)
                       && input.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size))
                           == static_cast<qint64>(size),
                   "");
    }
    struct stat canaryBefore
    {
    };
    FUZZ_CHECK(::lstat(QFile::encodeName(canaryFile).constData(), &canaryBefore) == 0, "");

    ArchiveExtractor::Options options;
    options.limits.minimumBound = 16 * 1024 * 1024;
    QString staging;
    const ArchiveExtractor::Result result
        = ArchiveExtractor::unpack(archive, root + QStringLiteral("/dest"), options, &staging);

    std::vector<std::string> expectedInRoot { "canary" };
    if (result.ok()) {
        const QString prefix = root + QStringLiteral("/.dest.unpacking-");
        FUZZ_CHECK(staging.startsWith(prefix) && staging.size() == prefix.size() + 6, fuzz::text(staging));
        FUZZ_CHECK(result.files > 0, "");
        expectedInRoot.push_back(QDir(staging).dirName().toStdString());
        std::sort(expectedInRoot.begin(), expectedInRoot.end());
        checkStaging(QFile::encodeName(staging).toStdString(), canaryBefore.st_ino);
    } else {
        FUZZ_CHECK(staging.isEmpty(), "a failed unpack named a staging folder");
    }
    FUZZ_CHECK(entriesOf(root) == expectedInRoot, "something else appeared beside the app folder");
    FUZZ_CHECK((entriesOf(base) == std::vector<std::string> { "app.rar", "root" }), "something appeared in <tmp>");
    FUZZ_CHECK(entriesOf(fuzz::processTempDir()) == std::vector<std::string> { "archive" }, "");
    FUZZ_CHECK(entriesOf(canary) == std::vector<std::string> { "keep" }, "the canary folder changed");
    struct stat canaryAfter
    {
    };
    FUZZ_CHECK(::lstat(QFile::encodeName(canaryFile).constData(), &canaryAfter) == 0 && S_ISREG(canaryAfter.st_mode)
                   && canaryAfter.st_ino == canaryBefore.st_ino && canaryAfter.st_nlink == 1,
               "the canary file was replaced or linked");
    QFile file(canaryFile);
    FUZZ_CHECK(file.open(QIODevice::ReadOnly) && file.readAll() == kCanaryText, "the canary file changed");
    if (result.ok())
        FUZZ_CHECK(applib::TreeRemoval::removeTree(staging), "the staging folder could not be removed");
    return 0;
}

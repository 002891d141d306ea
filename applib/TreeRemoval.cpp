/*
 * Removes a file tree depth-first through folder descriptors. removeTreeAt examines an entry
 * without following links and unlinks anything that is not a folder. A folder is opened, its names
 * listed by entriesOf, and each is removed by a recursive call before the folder itself. An entry
 * already missing counts as removed.
 */
#include "applib/TreeRemoval.h"

#include <QFile>

#include <string>
#include <vector>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace applib {

// Read before anything is deleted, so the listing is not disturbed.
std::vector<std::string> TreeRemoval::entriesOf(int dirFd)
{
    std::vector<std::string> names;
    // Duplicated because closedir closes the descriptor it is given; dirFd stays open for the
    // caller.
    const int listFd = ::dup(dirFd);
    if (listFd < 0)
        return names;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return names;
    }
    // The duplicate shares the reading position with dirFd: start from the beginning.
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

namespace {

void emptyFolder(int dirFd)
{
    for (const std::string& name : TreeRemoval::entriesOf(dirFd))
        TreeRemoval::removeTreeAt(dirFd, name.c_str());
}

} // namespace

bool TreeRemoval::removeTreeAt(int dirFd, const char* name)
{
    struct stat st
    {
    };
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return ::unlinkat(dirFd, name, 0) == 0 || errno == ENOENT;

    // The owner needs read, write and search to list the folder and unlink its entries; a refused
    // change shows up as a failed removal below.
    if ((st.st_mode & S_IRWXU) != S_IRWXU)
        ::fchmodat(dirFd, name, (st.st_mode & 07777) | S_IRWXU, 0);
    const int sub = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub >= 0) {
        // The children's results are not checked: the final removal of the folder tells whether it
        // could be emptied.
        emptyFolder(sub);
        ::close(sub);
    }
    return ::unlinkat(dirFd, name, AT_REMOVEDIR) == 0 || errno == ENOENT;
}

bool TreeRemoval::removeTree(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QByteArray native = QFile::encodeName(path);
    return removeTreeAt(AT_FDCWD, native.constData());
}

} // namespace applib

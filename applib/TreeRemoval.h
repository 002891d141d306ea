#pragma once

#include <QString>

#include <string>
#include <vector>

namespace applib {

// Deletes a folder with everything in it without ever following a symbolic link: a link inside
// is removed as a link, its target stays as it was. Folders are walked through descriptors
// opened with O_NOFOLLOW, so a link swapped in during the walk is not entered either. Folders
// without write or search permission for the owner get it first (the app may have made files
// read-only).
class TreeRemoval
{
public:
    // Removes `path` (a folder, or a file or link, which is then removed itself). True when
    // nothing is left at `path`; an empty path is refused.
    static bool removeTree(const QString& path);
    // The same for the entry `name` of the open folder `dirFd`.
    static bool removeTreeAt(int dirFd, const char* name);
    // The names in an open folder except "." and "..", read in one go.
    static std::vector<std::string> entriesOf(int dirFd);
};

} // namespace applib

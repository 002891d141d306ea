#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// One entry of an archive made for a test.
struct ArchiveItem
{
    enum class Type { File, Folder, Symlink, Hardlink };
    Type type = Type::File;
    std::string path;
    std::string content; // File
    std::string target; // Symlink, Hardlink
    int mode = 0644;

    static ArchiveItem file(std::string path, std::string content, int mode = 0644)
    {
        return { Type::File, std::move(path), std::move(content), {}, mode };
    }
    static ArchiveItem folder(std::string path) { return { Type::Folder, std::move(path), {}, {}, 0755 }; }
    static ArchiveItem symlink(std::string path, std::string target)
    {
        return { Type::Symlink, std::move(path), {}, std::move(target), 0777 };
    }
    static ArchiveItem hardlink(std::string path, std::string target)
    {
        return { Type::Hardlink, std::move(path), {}, std::move(target), 0644 };
    }
};

enum class ArchiveFormat { Zip, SevenZip, Tar };

// Writes the items with libarchive's writer, names exactly as given (also "..", absolute ones
// and links that leave the folder). With a passphrase (zip only) every file is encrypted with
// the traditional PKWARE method.
std::string makeArchive(ArchiveFormat format, const std::vector<ArchiveItem>& items,
                        const std::string& passphrase = {});

// A stored (uncompressed) zip of one file whose declared size, in both the local header and
// the central directory, is `declaredSize` while `content` is what it holds.
std::string zipWithDeclaredSize(const std::string& name, const std::string& content, std::uint32_t declaredSize);

} // namespace testsupport

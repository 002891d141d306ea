/*
 * Builds test archives in memory with libarchive. makeArchive turns a list of ArchiveItems into
 * zip, 7z or pax tar bytes, collected by writeCallback into a std::string. zipWithDeclaredSize
 * writes one stored zip entry, then patches both of its size fields with putLe32 so that they
 * promise more bytes than are stored. check turns libarchive failures into std::runtime_error,
 * while warnings pass.
 */
#include "tests/applib/ArchiveMaker.h"

#include <archive.h>
#include <archive_entry.h>

#include <cstring>
#include <stdexcept>

namespace testsupport {

namespace {

la_ssize_t writeCallback(struct archive*, void* client, const void* buffer, size_t length)
{
    // client is the std::string passed to archive_write_open2, so every block libarchive writes is
    // appended to the output.
    static_cast<std::string*>(client)->append(static_cast<const char*>(buffer), length);
    // Returning the full length tells libarchive that the whole block was taken.
    return static_cast<la_ssize_t>(length);
}

void check(int status, struct archive* archive, const char* what)
{
    // libarchive's codes are ARCHIVE_OK 0, ARCHIVE_WARN -20, ARCHIVE_FAILED -25 and ARCHIVE_FATAL
    // -30, so a warning passes and only a failure throws.
    if (status < ARCHIVE_WARN) {
        const char* text = archive_error_string(archive);
        throw std::runtime_error(std::string(what) + ": " + (text ? text : "?"));
    }
}

void putLe32(std::string& bytes, size_t at, std::uint32_t value)
{
    // Little-endian: 5000, that is 0x1388, is written as the bytes 88 13 00 00.
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

} // namespace

std::string makeArchive(ArchiveFormat format, const std::vector<ArchiveItem>& items, const std::string& passphrase)
{
    std::string out;
    struct archive* archive = archive_write_new();
    switch (format) {
    case ArchiveFormat::Zip:
        check(archive_write_set_format_zip(archive), archive, "zip");
        break;
    case ArchiveFormat::SevenZip:
        check(archive_write_set_format_7zip(archive), archive, "7z");
        break;
    case ArchiveFormat::Tar:
        // The pax restricted tar format is what the Tar value writes, and the tests use it for
        // hard links and modes.
        check(archive_write_set_format_pax_restricted(archive), archive, "tar");
        break;
    }
    if (!passphrase.empty()) {
        // The option is addressed to the zip writer, so a passphrase is meant for zip output, as
        // in the EncryptedZip case.
        check(archive_write_set_options(archive, "zip:encryption=zipcrypt"), archive, "encryption");
        check(archive_write_set_passphrase(archive, passphrase.c_str()), archive, "passphrase");
    }
    // Stops libarchive from padding the last block, so the output ends where the archive data
    // ends.
    archive_write_set_bytes_in_last_block(archive, 1);
    check(archive_write_open2(archive, &out, nullptr, writeCallback, nullptr, nullptr), archive, "open");
    for (const ArchiveItem& item : items) {
        struct archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname_utf8(entry, item.path.c_str());
        // A fixed modification time for every entry, so items with the same fields get the same
        // timestamp.
        archive_entry_set_mtime(entry, 1700000000, 0);
        switch (item.type) {
        case ArchiveItem::Type::File:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_perm(entry, static_cast<mode_t>(item.mode));
            archive_entry_set_size(entry, static_cast<la_int64_t>(item.content.size()));
            break;
        case ArchiveItem::Type::Folder:
            archive_entry_set_filetype(entry, AE_IFDIR);
            // Folders get 0755 whatever mode the item holds.
            archive_entry_set_perm(entry, 0755);
            break;
        case ArchiveItem::Type::Symlink:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_perm(entry, 0777);
            archive_entry_set_symlink(entry, item.target.c_str());
            break;
        case ArchiveItem::Type::Hardlink:
            // A hard link is written as a regular entry with no data whose hardlink field names
            // the target path.
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_perm(entry, 0644);
            archive_entry_set_hardlink(entry, item.target.c_str());
            archive_entry_set_size(entry, 0);
            break;
        }
        check(archive_write_header(archive, entry), archive, "header");
        // Only files with content have data written after their header.
        if (item.type == ArchiveItem::Type::File && !item.content.empty())
            archive_write_data(archive, item.content.data(), item.content.size());
        archive_entry_free(entry);
    }
    check(archive_write_close(archive), archive, "close");
    archive_write_free(archive);
    return out;
}

std::string zipWithDeclaredSize(const std::string& name, const std::string& content, std::uint32_t declaredSize)
{
    std::string out;
    struct archive* archive = archive_write_new();
    archive_write_set_format_zip(archive);
    archive_write_set_options(archive, "zip:compression=store");
    archive_write_open2(archive, &out, nullptr, writeCallback, nullptr, nullptr);
    struct archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname_utf8(entry, name.c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, static_cast<la_int64_t>(content.size()));
    archive_write_header(archive, entry);
    archive_write_data(archive, content.data(), content.size());
    archive_entry_free(entry);
    archive_write_close(archive);
    archive_write_free(archive);

    // Local header: uncompressed size at offset 22. Central directory entry: at offset 24.
    const size_t local = out.find(std::string("PK\x03\x04", 4));
    const size_t central = out.find(std::string("PK\x01\x02", 4));
    if (local == std::string::npos || central == std::string::npos)
        throw std::runtime_error("zip headers not found");
    // With a single stored entry whose content holds no PK signature, the first match of each
    // signature is that entry's header; the entry holds 13 bytes of "short program", but both
    // headers now promise 5000.
    putLe32(out, local + 22, declaredSize);
    putLe32(out, central + 24, declaredSize);
    return out;
}

} // namespace testsupport

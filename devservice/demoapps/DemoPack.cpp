// Writes a demo archive with libarchive at build time.
// Usage: kavren-demo-pack --format zip|zip-store|7z OUT
//          [--file SOURCE NAME OCTAL-MODE]... [--random NAME SIZE SEED]...
// --random adds SIZE bytes of pseudo-random data (the same for the same seed), which no
// compressor shrinks: a large download that takes its time.
#include <archive.h>
#include <archive_entry.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Prints libarchive's last error message for this archive and always returns false, so callers can
// write `ok || fail(...)` and return its result.
bool fail(struct archive* archive, const char* what)
{
    std::fprintf(stderr, "kavren-demo-pack: %s: %s\n", what, archive_error_string(archive));
    return false;
}

bool header(struct archive* archive, const std::string& name, std::int64_t size, int mode)
{
    struct archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname_utf8(entry, name.c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, static_cast<mode_t>(mode));
    archive_entry_set_size(entry, size);
    archive_entry_set_mtime(entry, 1717200000, 0);
    // Any result from ARCHIVE_WARN up counts as success, so a header written with a warning still
    // proceeds to its data.
    const bool ok = archive_write_header(archive, entry) >= ARCHIVE_WARN;
    archive_entry_free(entry);
    // `fail` runs only when the header failed, and then makes the result false.
    return ok || fail(archive, "header");
}

bool addFile(struct archive* archive, const char* source, const std::string& name, int mode)
{
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "kavren-demo-pack: cannot read %s\n", source);
        return false;
    }
    // Reads the whole source into memory first, because the header needs the exact size before any
    // data is written.
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!header(archive, name, static_cast<std::int64_t>(content.size()), mode))
        return false;
    // archive_write_data returns the number of bytes written, or a negative value on error.
    return archive_write_data(archive, content.data(), content.size()) >= 0 || fail(archive, "data");
}

bool addRandom(struct archive* archive, const std::string& name, std::int64_t size, std::uint64_t seed)
{
    if (!header(archive, name, size, 0644))
        return false;
    // Each block is 1<<17 eight-byte words, which is 1 MiB, refilled with new words on every pass.
    std::vector<std::uint64_t> block(1 << 17);
    // Setting the low bit keeps the state nonzero, because xorshift leaves a zero state at zero
    // forever; seeds 2 and 3 therefore both start from 3.
    std::uint64_t state = seed | 1;
    for (std::int64_t left = size; left > 0;) {
        for (auto& word : block) {
            // xorshift64*
            state ^= state >> 12;
            state ^= state << 25;
            state ^= state >> 27;
            word = state * 0x2545F4914F6CDD1DULL;
        }
        // Only the final block is cut short. For example, size 2,500,000 writes 1,048,576 bytes,
        // then 1,048,576, then 402,848.
        const size_t bytes = static_cast<size_t>(std::min<std::int64_t>(left, block.size() * sizeof(std::uint64_t)));
        if (archive_write_data(archive, block.data(), bytes) < 0)
            return fail(archive, "data");
        left -= static_cast<std::int64_t>(bytes);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4 || std::strcmp(argv[1], "--format") != 0) {
        std::fprintf(stderr,
                     "usage: %s --format zip|zip-store|7z OUT [--file SOURCE NAME MODE]... "
                     "[--random NAME SIZE SEED]...\n",
                     argv[0]);
        return 64;
    }
    // The 7z writer turns names into UTF-16 through the locale: read them as UTF-8.
    std::setlocale(LC_ALL, "C.UTF-8");
    const std::string format = argv[2];
    struct archive* archive = archive_write_new();
    if (format == "7z") {
        archive_write_set_format_7zip(archive);
    } else {
        archive_write_set_format_zip(archive);
        if (format == "zip-store")
            archive_write_set_options(archive, "zip:compression=store");
    }
    if (archive_write_open_filename(archive, argv[3]) != ARCHIVE_OK)
        return fail(archive, "open") ? 0 : 1;
    bool ok = true;
    // Parsing stops at the first argument that fails.
    for (int i = 4; ok && i < argc; ++i) {
        // Requires three values after the option; a short tail falls through to the
        // unknown-argument branch.
        if (std::strcmp(argv[i], "--file") == 0 && i + 3 < argc) {
            // The mode is parsed in base 8, so "755" becomes 0755 (493); text that is not a number
            // becomes 0.
            ok = addFile(archive, argv[i + 1], argv[i + 2], static_cast<int>(std::strtol(argv[i + 3], nullptr, 8)));
            i += 3;
        } else if (std::strcmp(argv[i], "--random") == 0 && i + 3 < argc) {
            ok = addRandom(archive, argv[i + 1], std::strtoll(argv[i + 2], nullptr, 10),
                           std::strtoull(argv[i + 3], nullptr, 10));
            i += 3;
        } else {
            std::fprintf(stderr, "kavren-demo-pack: unknown argument %s\n", argv[i]);
            ok = false;
        }
    }
    // The archive is closed even after a failure, and an error on close also counts as a failure.
    if (archive_write_close(archive) != ARCHIVE_OK)
        ok = fail(archive, "close");
    archive_write_free(archive);
    // Any failure deletes the partly written output.
    if (!ok)
        std::remove(argv[3]);
    return ok ? 0 : 1;
}

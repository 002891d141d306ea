// Unpacks one archive of about 300 MB in 12,000 files (zip, deflated, half of each file
// compressible) with ArchiveExtractor and with `bsdtar -xf`, each into a fresh app folder in a
// kind folder on the real disk, rounds interleaved (the order alternates), and prints
// min/median/max of each and the ratio of the medians. Each output is removed and the disk
// synced between rounds, outside the timed part.
#include "applib/ArchiveExtractor.h"
#include "applib/TreeRemoval.h"
#include "bench/BenchFigures.h"
#include "tests/support/ChildProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Settings for the run, changed only by main's flags; rounds, files and size are raised to at
// least 1 when given.
struct Options
{
    // Folder that holds the archive and both output folders; its free space is checked before
    // anything is written.
    std::string work = KAVREN_BENCH_WORK_DIR;
    int rounds = 5;
    int files = 12000;
    std::int64_t sizeMiB = 300;
};

// File sizes spread from 1 KiB to about 16 times the mean, adding up to `total`.
std::vector<std::int64_t> fileSizes(int count, std::int64_t total, std::mt19937_64& random)
{
    // Each weight is an exponential draw of mean 1, capped at 16, plus 0.05 so none is zero. Each
    // size is that weight's share of total, with a floor of 1024 bytes. For example, weights 0.5,
    // 1.0 and 1.5 with a 3 MiB total give 0.5, 1 and 1.5 MiB. The floor can push the sum slightly
    // over total.
    std::exponential_distribution<double> spread(1.0);
    std::vector<double> weights(static_cast<size_t>(count));
    double sum = 0;
    for (double& w : weights) {
        w = std::min(spread(random), 16.0) + 0.05;
        sum += w;
    }
    std::vector<std::int64_t> sizes;
    for (double w : weights)
        sizes.push_back(std::max<std::int64_t>(1024, static_cast<std::int64_t>(w / sum * static_cast<double>(total))));
    return sizes;
}

bool makeArchive(const std::string& path, const Options& options)
{
    std::printf("making %s: %d files, %lld MiB...\n", path.c_str(), options.files,
                static_cast<long long>(options.sizeMiB));
    std::fflush(stdout);
    // A fixed seed gives the same sizes and bytes on every run with the same options.
    std::mt19937_64 random(42);
    const auto sizes = fileSizes(options.files, options.sizeMiB * 1024 * 1024, random);
    struct archive* archive = archive_write_new();
    archive_write_set_format_zip(archive);
    archive_write_set_options(archive, "zip:compression-level=1");
    // The archive is written under a .part name and renamed only after a successful close, so an
    // interrupted run leaves nothing under the final name for main's exists check to reuse.
    if (archive_write_open_filename(archive, (path + ".part").c_str()) != ARCHIVE_OK)
        return false;
    // These repeating numbered lines are the source for the compressible second half of every
    // file.
    std::string text;
    for (int i = 0; i < 4096; ++i)
        text += "Kavren toolbox sample line " + std::to_string(i) + " shop item price stock\n";
    std::vector<char> content;
    for (int i = 0; i < options.files; ++i) {
        const std::int64_t size = sizes[static_cast<size_t>(i)];
        // The buffer is reused for every entry; only its length changes.
        content.resize(static_cast<size_t>(size));
        // Half pseudo-random bytes, half text: deflate halves it roughly.
        for (std::int64_t at = 0; at < size; at += 8) {
            // Each random word fills the next 8 bytes, and the last copy is cut to what is left. A
            // 1030-byte file ends with a 6-byte copy at offset 1024.
            const std::uint64_t word = random();
            std::memcpy(content.data() + at, &word, static_cast<size_t>(std::min<std::int64_t>(8, size - at)));
        }
        // The second half, from size/2 on, is overwritten with text taken at the byte's offset
        // modulo the text length.
        for (std::int64_t at = size / 2; at < size; ++at)
            content[static_cast<size_t>(at)] = text[static_cast<size_t>(at) % text.size()];
        char name[96];
        // Directories come from i modulo 40 and i modulo 300, while the file number keeps every
        // path unique. For example, i = 345 gives module25/part045/file00345.dat.
        std::snprintf(name, sizeof name, "module%02d/part%03d/file%05d.dat", i % 40, i % 300, i);
        struct archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name);
        archive_entry_set_filetype(entry, AE_IFREG);
        // Every 97th file, starting with file 0, gets mode 0755, so the unpackers also have some
        // executable modes to restore.
        archive_entry_set_perm(entry, i % 97 == 0 ? 0755 : 0644);
        archive_entry_set_size(entry, size);
        archive_entry_set_mtime(entry, 1717200000, 0);
        archive_write_header(archive, entry);
        archive_write_data(archive, content.data(), content.size());
        archive_entry_free(entry);
    }
    // Only the close result and the rename decide success.
    const bool ok = archive_write_close(archive) == ARCHIVE_OK;
    archive_write_free(archive);
    return ok && std::rename((path + ".part").c_str(), path.c_str()) == 0;
}

double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

double runBsdtar(const std::string& archive, const std::string& folder)
{
    // Only bsdtar needs its folder made here; the folder is made before the clock starts, so
    // creating it is not timed.
    QDir().mkpath(QString::fromStdString(folder));
    const auto start = std::chrono::steady_clock::now();
    const int exitCode
        = testsupport::waitForExit(testsupport::spawnProgram({ "bsdtar", "-xf", archive, "-C", folder }));
    const auto end = std::chrono::steady_clock::now();
    // A result of -1 marks failure, and main ends the whole run on any negative time.
    return exitCode == 0 ? seconds(end - start) : -1;
}

double runOurs(const std::string& archive, const std::string& folder)
{
    const auto start = std::chrono::steady_clock::now();
    const applib::ArchiveExtractor::Result result
        = applib::ArchiveExtractor::extract(QString::fromStdString(archive), QString::fromStdString(folder));
    const auto end = std::chrono::steady_clock::now();
    if (!result.ok())
        std::fprintf(stderr, "unpack failed: %s %s\n", result.entry.toUtf8().constData(),
                     result.detail.toUtf8().constData());
    return result.ok() ? seconds(end - start) : -1;
}

void clear(const std::string& folder)
{
    // Removes the output and syncs, so the next unpack does not share the disk with this round's
    // pending writes; it is always called outside the timed calls.
    applib::TreeRemoval::removeTree(QString::fromStdString(folder));
    ::sync();
}

} // namespace

int main(int argc, char** argv)
{
    // The locale is set both in this process and in the environment that bsdtar inherits.
    std::setlocale(LC_ALL, "C.UTF-8");
    ::setenv("LC_ALL", "C.UTF-8", 1);
    Options options;
    // Flags are read in pairs. A flag with no value after it is ignored, and an unknown flag skips
    // its value.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--work")
            options.work = argv[i + 1];
        else if (arg == "--rounds")
            options.rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (arg == "--files")
            options.files = std::max(1, std::atoi(argv[i + 1]));
        else if (arg == "--size-mib")
            options.sizeMiB = std::max(1, std::atoi(argv[i + 1]));
    }
    QDir().mkpath(QString::fromStdString(options.work));
    struct statvfs disk
    {
    };
    if (::statvfs(options.work.c_str(), &disk) == 0) {
        // Free space is computed as available blocks times fragment size, in MiB. At least four
        // times the nominal size is required; if statvfs fails, the check is skipped.
        const double freeMiB = static_cast<double>(disk.f_bavail) * static_cast<double>(disk.f_frsize) / 1048576.0;
        if (freeMiB < static_cast<double>(options.sizeMiB) * 4) {
            std::fprintf(stderr, "only %.0f MiB free in %s: need about %lld\n", freeMiB, options.work.c_str(),
                         static_cast<long long>(options.sizeMiB * 4));
            return 1;
        }
    }

    // The name depends only on the file count and size, so a later run with the same options
    // reuses the archive instead of making it again.
    const std::string archive
        = options.work + "/bench-" + std::to_string(options.files) + "-" + std::to_string(options.sizeMiB) + ".rar";
    if (!QFileInfo::exists(QString::fromStdString(archive)) && !makeArchive(archive, options)) {
        std::fprintf(stderr, "cannot make %s\n", archive.c_str());
        return 1;
    }
    const std::string kindFolder = options.work + "/Applib";
    const std::string ours = kindFolder + "/ours";
    const std::string theirs = kindFolder + "/bsdtar";
    // Clearing here removes leftovers from an earlier run before the first round.
    clear(ours);
    clear(theirs);

    std::vector<double> ourTimes;
    std::vector<double> theirTimes;
    for (int round = 0; round < options.rounds; ++round) {
        // Alternate who goes first, so neither always meets a cold or a busy disk.
        for (int turn = 0; turn < 2; ++turn) {
            // In round 0, ours goes first and bsdtar second; in round 1 the order is reversed, and
            // so on.
            const bool oursNow = (turn == 0) == (round % 2 == 0);
            const double t = oursNow ? runOurs(archive, ours) : runBsdtar(archive, theirs);
            if (t < 0)
                return 1;
            (oursNow ? ourTimes : theirTimes).push_back(t);
            std::printf("round %d %-6s %.3f s\n", round + 1, oursNow ? "ours" : "bsdtar", t);
            std::fflush(stdout);
            clear(oursNow ? ours : theirs);
        }
    }
    const bench::Figures a = bench::Figures::of(ourTimes);
    const bench::Figures b = bench::Figures::of(theirTimes);
    // This is the archive's real size on disk, not the nominal sizeMiB.
    const double mib = static_cast<double>(QFileInfo(QString::fromStdString(archive)).size()) / 1048576.0;
    std::printf("\narchive %.0f MiB, %d files, %d rounds each\n", mib, options.files, options.rounds);
    std::printf("ArchiveExtractor  min %.3f  median %.3f  max %.3f s\n", a.min, a.median, a.max);
    std::printf("bsdtar -xf        min %.3f  median %.3f  max %.3f s\n", b.min, b.median, b.max);
    // The bsdtar median is divided by ours, so a value above 1 means ours is faster. For example,
    // 2.0 s against 1.6 s gives 1.25x.
    std::printf("speed of ours against bsdtar (ratio of medians): %.2fx\n", b.median / a.median);
    return 0;
}

// Unpacking: the happy path in zip and 7z (nested folders, executable bit, Chinese names, an
// update that keeps the app's own files), and hostile or broken archives, after which nothing
// is written outside the app folder, nothing of the failed unpack is left, and the installed
// version is byte for byte as it was.
#include "applib/ArchiveExtractor.h"
#include "tests/support/Printers.h"

#include "tests/applib/ArchiveMaker.h"
#include "tests/applib/FileService.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <clocale>
#include <functional>
#include <limits>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace {

using applib::ArchiveExtractor;
using testsupport::ArchiveFormat;
using testsupport::ArchiveItem;
using testsupport::FileService;
using Failure = ArchiveExtractor::Failure;

// Fixture for the unpacking tests, each with a fresh temporary root: data/Applib is the kind
// folder, data/outside is a neighbour that no unpack may touch, and downloads holds the archive.
// The app folder data/Applib/5 is not made here, so tests that need an installed version call
// installOldVersion.
class Unpacking : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A UTF-8 locale, so that locale-dependent name conversion handles the Chinese entry names
        // as UTF-8.
        std::setlocale(LC_ALL, "C.UTF-8");
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its
        // temporary root.
        ASSERT_TRUE(m_root.isValid());
        QDir(m_root.path()).mkpath(QStringLiteral("data/Applib"));
        QDir(m_root.path()).mkpath(QStringLiteral("data/outside"));
        QDir(m_root.path()).mkpath(QStringLiteral("downloads"));
        // keep.txt gives the outside folder content to snapshot, and it is the target that the
        // absolute-symlink and hard-link cases point at.
        FileService::writeFile(outside() + QStringLiteral("/keep.txt"), "not yours");
    }

    // The parent of the app folder; tests list it to prove that no staging folder or other
    // leftover sits beside "5".
    QString kindFolder() const { return m_root.path() + QStringLiteral("/data/Applib"); }
    QString appFolder() const { return kindFolder() + QStringLiteral("/5"); }
    QString outside() const { return m_root.path() + QStringLiteral("/data/outside"); }

    // An installed version: its program, a settings file, and a file the app made itself.
    void installOldVersion()
    {
        // The old version: an owner-only executable tool, a settings file the update replaces, and
        // user.db, which no archive holds and which must survive.
        QDir().mkpath(appFolder() + QStringLiteral("/conf"));
        FileService::writeFile(appFolder() + QStringLiteral("/tool"), "old program");
        QFile::setPermissions(appFolder() + QStringLiteral("/tool"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        FileService::writeFile(appFolder() + QStringLiteral("/conf/settings.ini"), "old settings");
        FileService::writeFile(appFolder() + QStringLiteral("/user.db"), "made by the app");
    }

    QString archive(const std::string& bytes)
    {
        // Every call writes to the same path with a .rar name, whatever format the bytes hold, so
        // the tests expect the extractor to go by the content, not by the name.
        const QString path = m_root.path() + QStringLiteral("/downloads/app.rar");
        FileService::writeFile(path, bytes);
        return path;
    }

    QTemporaryDir m_root;
};

// Runs one item list through both zip and 7z and checks the same results for each.
TEST_F(Unpacking, ZipAnd7zUnpackNestedFoldersExecutableBitsAndChineseNames)
{
    // Five items, two of them folders, so the expected file count is 3: bin/tool, 说明.txt and
    // deep.dat.
    const std::vector<ArchiveItem> items {
        ArchiveItem::folder("bin/"),
        ArchiveItem::file("bin/tool", "#!/bin/sh\necho hi\n", 0755),
        ArchiveItem::file("文档/说明.txt", "使用说明"),
        ArchiveItem::file("a/b/c/deep.dat", std::string(200000, 'x')),
        ArchiveItem::folder("empty/"),
    };
    // Both formats unpack into the same app folder, which is removed at the end of each round so
    // the 7z round starts from nothing.
    for (const ArchiveFormat format : { ArchiveFormat::Zip, ArchiveFormat::SevenZip }) {
        SCOPED_TRACE(format == ArchiveFormat::Zip ? "zip" : "7z");
        const ArchiveExtractor::Result result
            = ArchiveExtractor::extract(archive(testsupport::makeArchive(format, items)), appFolder());
        ASSERT_TRUE(result.ok()) << result.detail.toStdString() << " " << result.entry.toStdString();
        EXPECT_EQ(result.files, 3);
        EXPECT_EQ(FileService::readFile(appFolder() + QStringLiteral("/bin/tool")), "#!/bin/sh\necho hi\n");
        // The 0755 mode stored for bin/tool must come out as an executable file, while deep.dat,
        // stored with the default mode, must not.
        EXPECT_TRUE(QFileInfo(appFolder() + QStringLiteral("/bin/tool")).isExecutable());
        EXPECT_FALSE(QFileInfo(appFolder() + QStringLiteral("/a/b/c/deep.dat")).isExecutable());
        EXPECT_EQ(FileService::readFile(appFolder() + QStringLiteral("/文档/说明.txt")), "使用说明");
        EXPECT_EQ(FileService::readFile(appFolder() + QStringLiteral("/a/b/c/deep.dat")), std::string(200000, 'x'));
        EXPECT_TRUE(QFileInfo(appFolder() + QStringLiteral("/empty")).isDir());
        // Only "5" may remain in the kind folder: no hidden staging folder from the unpack is left
        // next to it.
        EXPECT_EQ(QDir(kindFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList { QStringLiteral("5") });
        QDir(appFolder()).removeRecursively();
    }
}

TEST_F(Unpacking, AnUpdateReplacesTheArchivesFilesAndKeepsTheAppsOwn)
{
    installOldVersion();
    const std::string bytes = testsupport::makeArchive(ArchiveFormat::Zip,
                                                       { ArchiveItem::file("tool", "new program", 0755),
                                                         ArchiveItem::file("conf/settings.ini", "new"),
                                                         ArchiveItem::symlink("current", "tool") });
    const ArchiveExtractor::Result result = ArchiveExtractor::extract(archive(bytes), appFolder());
    ASSERT_TRUE(result.ok()) << result.detail.toStdString();
    EXPECT_EQ(FileService::readFile(appFolder() + QStringLiteral("/tool")), "new program");
    EXPECT_EQ(FileService::readFile(appFolder() + QStringLiteral("/conf/settings.ini")), "new");
    EXPECT_EQ(FileService::readFile(appFolder() + QStringLiteral("/user.db")), "made by the app");
    // symLinkTarget gives the resolved absolute path, so the relative link "tool" must point at
    // appFolder()/tool.
    EXPECT_EQ(QFileInfo(appFolder() + QStringLiteral("/current")).symLinkTarget(),
              appFolder() + QStringLiteral("/tool"));
    EXPECT_EQ(QDir(kindFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList { QStringLiteral("5") });
}

TEST_F(Unpacking, AHardLinkLandsInItsOwnFolderInATreeOfManyFolders)
{
    // Enough folders that the unpacker cannot keep them all open: the link's folder is open,
    // its target's folder has to be opened again, and the link must still go where it belongs.
    std::vector<ArchiveItem> items { ArchiveItem::file("t/target", "shared bytes") };
    // 1 file, 513 d folders, 512 e folders and the link make 1027 items, the link coming last, in
    // e512.
    for (int i = 1; i <= 513; ++i)
        items.push_back(ArchiveItem::folder("d" + std::to_string(i) + "/"));
    for (int i = 1; i <= 512; ++i)
        items.push_back(ArchiveItem::folder("e" + std::to_string(i) + "/"));
    items.push_back(ArchiveItem::hardlink("e512/link", "t/target"));
    // Tar is the format used here for hard links.
    const ArchiveExtractor::Result result
        = ArchiveExtractor::extract(archive(testsupport::makeArchive(ArchiveFormat::Tar, items)), appFolder());
    ASSERT_TRUE(result.ok()) << result.detail.toStdString() << " " << result.entry.toStdString();
    EXPECT_EQ(FileService::readFile(appFolder() + QStringLiteral("/e512/link")), "shared bytes");
    // The link must not end up in t/, the folder of its target.
    EXPECT_FALSE(QFileInfo::exists(appFolder() + QStringLiteral("/t/link")));
}

TEST_F(Unpacking, AMissingArchiveIsReported)
{
    // No archive exists at downloads/none.rar; the expected failure is Missing, and the app folder
    // must not even be created.
    const ArchiveExtractor::Result result
        = ArchiveExtractor::extract(m_root.path() + QStringLiteral("/downloads/none.rar"), appFolder());
    EXPECT_EQ(result.failure, Failure::Missing);
    EXPECT_FALSE(QFileInfo::exists(appFolder()));
}

// A hostile or broken archive, made in the test; `outsidePath` returns where it tries to write.
struct HostileCase
{
    // Used as the test name once spaces are removed.
    const char* name;
    // Gets the outside folder path, so cases can aim absolute paths at it.
    std::function<std::string(const QString& outside)> make;
    // The failure that extract must report for this archive.
    Failure expected;
};

KAVREN_PRINT_ROW(HostileCase)

std::string truncated(std::string bytes)
{
    // Keeps only the first half of the bytes; for zip this drops the central directory, which is
    // stored at the end of the archive.
    bytes.resize(bytes.size() / 2);
    return bytes;
}

std::vector<ArchiveItem> someFiles()
{
    // A large tool file and a settings file, used as the content of the truncated, encrypted,
    // cancel and disk-full cases.
    return { ArchiveItem::file("tool", "new program " + testsupport::randomBytes(300000, 3), 0755),
             ArchiveItem::file("conf/settings.ini", "new settings") };
}

// The cases cover escapes through "..", backslashes, absolute paths, symlinks, link chains and
// hard links (Unsafe), cut or non-archive bytes (Damaged), a zipcrypt password (Encrypted) and a
// header that promises 5000 bytes for 13 stored bytes (Incomplete).
const HostileCase kHostileCases[] = {
    { "ZipDotDot",
      [](const QString&) {
          return testsupport::makeArchive(
              ArchiveFormat::Zip,
              { ArchiveItem::file("tool", "new"), ArchiveItem::file("../outside/dotdot.txt", "escaped") });
      },
      Failure::Unsafe },
    { "SevenZipDotDotWithBackslashes",
      [](const QString&) {
          // Read with backslashes as separators, sub, .., .. climbs one level above the app folder
          // before outside is appended.
          return testsupport::makeArchive(
              ArchiveFormat::SevenZip,
              { ArchiveItem::file("tool", "new"), ArchiveItem::file("sub\\..\\..\\outside\\dotdot.txt", "escaped") });
      },
      Failure::Unsafe },
    { "ZipAbsolutePath",
      [](const QString& outside) {
          // Built from the real outside path, so the absolute entry points straight at
          // data/outside/absolute.txt.
          return testsupport::makeArchive(ArchiveFormat::Zip,
                                          { ArchiveItem::file("tool", "new"),
                                            ArchiveItem::file(outside.toStdString() + "/absolute.txt", "escaped") });
      },
      Failure::Unsafe },
    { "ZipSymlinkOutThenFileThroughIt",
      [](const QString&) {
          // The link alone writes nothing outside; the entry after it would write through the link
          // into a folder above the app folder.
          return testsupport::makeArchive(ArchiveFormat::Zip,
                                          { ArchiveItem::file("tool", "new"), ArchiveItem::symlink("out", "../outside"),
                                            ArchiveItem::file("out/through.txt", "escaped") });
      },
      Failure::Unsafe },
    { "SevenZipSymlinkToAnAbsolutePath",
      [](const QString& outside) {
          // A link whose target is the absolute path of keep.txt, outside the app folder.
          return testsupport::makeArchive(
              ArchiveFormat::SevenZip,
              { ArchiveItem::file("tool", "new"), ArchiveItem::symlink("out", outside.toStdString() + "/keep.txt") });
      },
      Failure::Unsafe },
    { "ZipLinkChainThatLooksInsideButLeads Out",
      [](const QString&) {
          // Word for word "sub/deep/../.." stays inside; but sub/deep is itself a link to "..".
          return testsupport::makeArchive(ArchiveFormat::Zip,
                                          { ArchiveItem::file("tool", "new"), ArchiveItem::folder("sub/"),
                                            ArchiveItem::symlink("sub/deep", ".."),
                                            ArchiveItem::symlink("escape", "sub/deep/../..") });
      },
      Failure::Unsafe },
    { "TarHardLinkOut",
      [](const QString&) {
          // A hard link whose target lies above the app folder; this case uses Tar for its
          // hard-link entry.
          return testsupport::makeArchive(
              ArchiveFormat::Tar,
              { ArchiveItem::file("tool", "new"), ArchiveItem::hardlink("stolen", "../outside/keep.txt") });
      },
      Failure::Unsafe },
    { "TruncatedZip",
      [](const QString&) { return truncated(testsupport::makeArchive(ArchiveFormat::Zip, someFiles())); },
      Failure::Damaged },
    { "Truncated7z",
      [](const QString&) { return truncated(testsupport::makeArchive(ArchiveFormat::SevenZip, someFiles())); },
      Failure::Damaged },
    { "NotAnArchive", [](const QString&) { return std::string("<html>404 not found</html>"); }, Failure::Damaged },
    { "EncryptedZip",
      [](const QString&) { return testsupport::makeArchive(ArchiveFormat::Zip, someFiles(), "secret"); },
      Failure::Encrypted },
    { "DeclaredSizeAboveTheData",
      [](const QString&) { return testsupport::zipWithDeclaredSize("tool", "short program", 5000); },
      Failure::Incomplete },
};

// Adds the case parameter to the Unpacking fixture, so each row gets its own fresh temporary root.
class HostileArchive : public Unpacking, public ::testing::WithParamInterface<HostileCase>
{
};

TEST_P(HostileArchive, InstallsNothingWritesNothingOutsideAndKeepsTheOldVersion)
{
    installOldVersion();
    // Snapshots taken after the old install and before the unpack; the failed unpack must leave
    // both equal.
    const auto appBefore = FileService::snapshot(appFolder());
    const auto outsideBefore = FileService::snapshot(outside());

    // The outside path is passed to make so the absolute-path cases can aim at it.
    const ArchiveExtractor::Result result = ArchiveExtractor::extract(archive(GetParam().make(outside())), appFolder());

    EXPECT_EQ(result.failure, GetParam().expected) << result.detail.toStdString() << " " << result.entry.toStdString();
    // Every failure must come with a message for the user, not only a failure code.
    EXPECT_FALSE(result.message().isEmpty());
    EXPECT_EQ(FileService::snapshot(appFolder()), appBefore) << "the installed version changed";
    EXPECT_EQ(FileService::snapshot(outside()), outsideBefore) << "something was written outside";
    // QDir::System also lists special entries such as FIFOs, sockets and dangling links, so a
    // leftover link from a hostile case is counted here as well.
    EXPECT_EQ(QDir(kindFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList { QStringLiteral("5") })
        << "the failed unpack left something behind";
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileArchive, ::testing::ValuesIn(kHostileCases),
                         [](const ::testing::TestParamInfo<HostileCase>& row) {
                             std::string name = row.param.name;
                             // gtest accepts only letters, digits and underscores in parameter
                             // names, so spaces such as the one in the link-chain case's name are
                             // stripped.
                             name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
                             return name;
                         });

TEST_F(Unpacking, ACancelLeavesNothingAndKeepsTheOldVersion)
{
    installOldVersion();
    const auto before = FileService::snapshot(appFolder());
    // The cancel callback returns true from its first call; the expected result is Cancelled, with
    // the old version untouched and no staging folder left.
    const ArchiveExtractor::Result result = ArchiveExtractor::extract(
        archive(testsupport::makeArchive(ArchiveFormat::Zip, someFiles())), appFolder(), [] { return true; });
    EXPECT_EQ(result.failure, Failure::Cancelled);
    EXPECT_EQ(FileService::snapshot(appFolder()), before);
    EXPECT_EQ(QDir(kindFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList { QStringLiteral("5") });
}

// The archive asks for modes 0777 and 0666; after the unpack, no entry may be writable by group or
// others, and the owner must still be able to read each one.
TEST_F(Unpacking, NothingFromAnArchiveIsWritableByOthers)
{
    ArchiveItem shared = ArchiveItem::folder("shared/");
    shared.mode = 0777;
    const std::string bytes = testsupport::makeArchive(
        ArchiveFormat::Tar,
        { shared, ArchiveItem::file("shared/open.txt", "x", 0666), ArchiveItem::file("tool", "y", 0777) });
    const ArchiveExtractor::Result result = ArchiveExtractor::extract(archive(bytes), appFolder());
    ASSERT_TRUE(result.ok()) << result.detail.toStdString();
    for (const char* name : { "/shared", "/shared/open.txt", "/tool" }) {
        struct stat st
        {
        };
        // lstat, so each entry's own mode is checked without following links.
        ASSERT_EQ(::lstat(QFile::encodeName(appFolder() + QLatin1String(name)).constData(), &st), 0) << name;
        // The mask is 022, so a file stored as 0666 passes only if it comes out with those two
        // write bits cleared, for example as 0644.
        EXPECT_EQ(st.st_mode & (S_IWGRP | S_IWOTH), 0u) << name << " mode " << std::oct << (st.st_mode & 07777);
        EXPECT_NE(st.st_mode & S_IRUSR, 0u) << name;
    }
    // Clearing the write bits must leave execute: the tool stored as 0777 keeps the execute bit
    // for others.
    EXPECT_NE(QFileInfo(appFolder() + QStringLiteral("/tool")).permissions() & QFileDevice::ExeOther, 0);
}

TEST_F(Unpacking, AnUnpackThatWouldEatTheFreeReserveFailsAsDiskFullAndLeavesNothing)
{
    installOldVersion();
    const auto before = FileService::snapshot(appFolder());
    ArchiveExtractor::Options options;
    // A reserve as large as the whole file system: no byte may be written.
    options.limits.keepFreeFraction = 1.0;
    options.limits.keepFreeCap = std::numeric_limits<qint64>::max();
    // unpack reports through staging where it unpacked; for a disk-full failure it must report no
    // path.
    QString staging;
    const ArchiveExtractor::Result result = ArchiveExtractor::unpack(
        archive(testsupport::makeArchive(ArchiveFormat::Zip, someFiles())), appFolder(), options, &staging);
    EXPECT_EQ(result.failure, Failure::DiskFull);
    EXPECT_TRUE(staging.isEmpty());
    EXPECT_EQ(FileService::snapshot(appFolder()), before);
    EXPECT_EQ(QDir(kindFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList { QStringLiteral("5") });
}

TEST_F(Unpacking, ContentBeyondTheRoomLeftOnTheDiskFailsAsDiskFullNotAsTooLarge)
{
    // 64 KiB of room above the reserve for 8 MiB of zeros, which pack into a few kilobytes: the
    // archive is well within its size bound, the disk is what is short.
    struct statvfs fs
    {
    };
    ASSERT_EQ(::statvfs(QFile::encodeName(kindFolder()).constData(), &fs), 0);
    ArchiveExtractor::Options options;
    options.limits.keepFreeFraction = 1.0;
    // The reserve is the space now available minus 64 KiB; with 10 GiB available, the cap is
    // 10737418240 - 65536, leaving 65536 bytes of room for 8388608 bytes of zeros.
    options.limits.keepFreeCap = static_cast<qint64>(fs.f_bavail) * static_cast<qint64>(fs.f_frsize) - 64 * 1024;
    QString staging;
    const ArchiveExtractor::Result result
        = ArchiveExtractor::unpack(archive(testsupport::makeArchive(
                                       ArchiveFormat::Zip, { ArchiveItem::file("zeros", std::string(8 << 20, '\0')) })),
                                   appFolder(), options, &staging);
    EXPECT_EQ(result.failure, Failure::DiskFull) << result.detail.toStdString();
    EXPECT_EQ(result.message(), QStringLiteral("磁盘空间不足，安装失败"));
    // No version was installed before, so after the failure the app folder must not exist and the
    // kind folder must be empty.
    EXPECT_FALSE(QFileInfo::exists(appFolder()));
    EXPECT_EQ(QDir(kindFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

TEST_F(Unpacking, ALeftoverStagingFolderOfACrashedUnpackIsCleared)
{
    // A hidden staging folder for app 5, named as a crashed unpack would leave it, with content
    // inside; a successful extract must leave only "5".
    QDir().mkpath(kindFolder() + QStringLiteral("/.5.unpacking-AbC123/half"));
    const ArchiveExtractor::Result result = ArchiveExtractor::extract(
        archive(testsupport::makeArchive(ArchiveFormat::Zip, { ArchiveItem::file("tool", "x") })), appFolder());
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(QDir(kindFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList { QStringLiteral("5") });
}

} // namespace

namespace {

// The dev service's demo archives, packed at build time, install with their programs runnable.
TEST(DemoArchives, InstallWithTheirProgramsAndChineseReadme)
{
    // A UTF-8 locale as in the fixture, because every demo archive holds the Chinese-named 说明.txt.
    std::setlocale(LC_ALL, "C.UTF-8");
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    for (const char* name : { "kavren-demo-window", "kavren-demo-console", "kavren-demo-large" }) {
        SCOPED_TRACE(name);
        const QString app = root.path() + QStringLiteral("/Applib/") + QString::fromLatin1(name);
        const ArchiveExtractor::Result result = ArchiveExtractor::extract(
            QStringLiteral(KAVREN_DEMO_APPS_DIR "/") + QString::fromLatin1(name) + QStringLiteral(".rar"), app);
        ASSERT_TRUE(result.ok()) << result.detail.toStdString();
        // Each demo's program has the demo's own name and must be executable after the unpack.
        EXPECT_TRUE(QFileInfo(app + QLatin1Char('/') + QString::fromLatin1(name)).isExecutable());
        EXPECT_NE(FileService::readFile(app + QStringLiteral("/说明.txt")).find("Kavren"), std::string::npos);
    }
    // 48 MiB is 50331648 bytes, the exact size the large demo's data file must have.
    EXPECT_EQ(QFileInfo(root.path() + QStringLiteral("/Applib/kavren-demo-large/data/samples.bin")).size(),
              48 * 1024 * 1024);
}

} // namespace

// App folders: paths and names, removal that never follows a link out, what showing an app
// opens, and ending only the running copies that live in the app's folder.
#include "applib/AppFolders.h"
#include "applib/AppPageCalls.h"
#include "tests/support/Printers.h"

#include "platform/Process.h"
#include "platform/linux/ProcProcessTable.h"
#include "tests/applib/FileService.h"
#include "tests/applib/RecordingHost.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

using applib::AppFolders;
using testsupport::FileService;

// Pure path building on a root that need not exist; the executable's name goes through
// executableName so the expectation matches the platform's spelling, and the archive sits in the
// kind folder, named by the app's name rather than its Id.
TEST(AppFolders, PathsUseOneSpellingOfEachKindFolder)
{
    const AppFolders folders(QStringLiteral("/data"));
    EXPECT_EQ(folders.appFolder(applib::AppKind::Applib, QStringLiteral("5")), QStringLiteral("/data/Applib/5"));
    EXPECT_EQ(folders.appFolder(applib::AppKind::WeApplib, QStringLiteral("5")), QStringLiteral("/data/WeApplib/5"));
    EXPECT_EQ(folders.appExecutable(applib::AppKind::Applib, QStringLiteral("5"), QStringLiteral("Tool")),
              QStringLiteral("/data/Applib/5/") + platform::Process::executableName(QStringLiteral("Tool")));
    EXPECT_EQ(folders.archivePath(applib::AppKind::Applib, QStringLiteral("工具")),
              QStringLiteral("/data/Applib/工具.rar"));
}

TEST(AppFolders, NamesFromThePageMustStayInsideTheFolders)
{
    // "..x" is accepted: only the exact names "." and ".." are refused, along with the empty name
    // and any name holding either slash.
    for (const char* good : { "5", "工具", "a.b", "..x" })
        EXPECT_TRUE(AppFolders::isPlainName(QString::fromUtf8(good))) << good;
    for (const char* bad : { "", ".", "..", "a/b", "a\\b", "/etc" })
        EXPECT_FALSE(AppFolders::isPlainName(QString::fromUtf8(bad))) << bad;
    // Both slashes count as separators, and a path is refused when empty, absolute, climbing with
    // "..", or holding an empty segment as in "bin//tool".
    EXPECT_TRUE(AppFolders::isInsidePath(QStringLiteral("bin/tool")));
    EXPECT_TRUE(AppFolders::isInsidePath(QStringLiteral("bin\\tool")));
    for (const char* bad : { "", "../tool", "bin/../../x", "/bin/sh", "bin//tool" })
        EXPECT_FALSE(AppFolders::isInsidePath(QString::fromUtf8(bad))) << bad;
}

// Two links lead outside the app folder, one to a folder and one to a file, and a folder inside it
// is made unwritable.
TEST(AppFolders, RemoveNeverFollowsALinkOutOfTheFolder)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString app = root.path() + QStringLiteral("/Applib/5");
    const QString outside = root.path() + QStringLiteral("/outside");
    QDir().mkpath(app + QStringLiteral("/locked/inner"));
    QDir().mkpath(outside + QStringLiteral("/folder"));
    FileService::writeFile(outside + QStringLiteral("/folder/precious.txt"), "keep");
    FileService::writeFile(outside + QStringLiteral("/file.txt"), "keep too");
    FileService::writeFile(app + QStringLiteral("/locked/inner/x"), "x");
    QFile::link(outside + QStringLiteral("/folder"), app + QStringLiteral("/to-folder"));
    // This link sits inside the locked folder, so for a non-root user it cannot be unlinked until
    // that folder is writable again.
    QFile::link(outside + QStringLiteral("/file.txt"), app + QStringLiteral("/locked/to-file"));
    // A folder the app made read-only.
    QFile::setPermissions(app + QStringLiteral("/locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);

    // Must succeed and remove the whole folder, links included, while the outside targets keep
    // their content.
    EXPECT_TRUE(AppFolders::RemoveAppFolder(app));
    EXPECT_FALSE(QFileInfo::exists(app));
    EXPECT_EQ(FileService::readFile(outside + QStringLiteral("/folder/precious.txt")), "keep");
    EXPECT_EQ(FileService::readFile(outside + QStringLiteral("/file.txt")), "keep too");

    // The app folder itself a link: the link goes, its target stays.
    QFile::link(outside + QStringLiteral("/folder"), app);
    EXPECT_TRUE(AppFolders::RemoveAppFolder(app));
    EXPECT_EQ(FileService::readFile(outside + QStringLiteral("/folder/precious.txt")), "keep");
    // An empty path returns false.
    EXPECT_FALSE(AppFolders::RemoveAppFolder(QString()));
}

// One row: which of the executable, the app folder and the kind folder exist, whether the
// desktop's reveal succeeds, and the expected desktop calls joined by '|'.
struct OpenCase
{
    const char* name;
    bool exe, app, kind;
    bool canReveal;
    const char* expected; // calls, with <data> for the data folder
};

KAVREN_PRINT_ROW(OpenCase)

const OpenCase kOpenCases[] = {
    { "ExecutableRevealed", true, true, true, true, "revealFile <data>/Applib/5/Tool" },
    { "RevealRefusedOpensTheAppFolder", true, true, true, false,
      "revealFile <data>/Applib/5/Tool|openFolder <data>/Applib/5" },
    { "NoExecutableOpensTheAppFolder", false, true, true, true, "openFolder <data>/Applib/5" },
    { "NoAppFolderOpensTheKindFolder", false, false, true, true, "openFolder <data>/Applib" },
    { "NothingOpensTheDataFolder", false, false, false, true, "openFolder <data>" },
};

class OpenAppFolder : public ::testing::TestWithParam<OpenCase>
{
};

TEST_P(OpenAppFolder, ShowsTheMostPreciseThingThatExists)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const OpenCase& row = GetParam();
    const AppFolders folders(root.path());
    // Each level is made only if its row asks; every row that asks for the app folder asks for the
    // kind folder as well.
    if (row.kind)
        QDir().mkpath(folders.kindFolder(applib::AppKind::Applib));
    if (row.app)
        QDir().mkpath(folders.appFolder(applib::AppKind::Applib, QStringLiteral("5")));
    if (row.exe)
        FileService::writeFile(
            folders.appExecutable(applib::AppKind::Applib, QStringLiteral("5"), QStringLiteral("Tool")), "x");
    testsupport::RecordingDesktop desktop;
    // With reveal refused, OpenAppFolder still tries it first, so the expected calls list the
    // revealFile and then the openFolder after it.
    desktop.canReveal = row.canReveal;
    folders.OpenAppFolder(QStringLiteral("5"), applib::AppKind::Applib, QStringLiteral("Tool"), desktop);
    QString expected = QString::fromUtf8(row.expected);
    expected.replace(QStringLiteral("<data>"), root.path());
    // "/Tool" occurs only in the executable path, so swapping it for the platform's executable
    // name changes that path alone.
    expected.replace(QStringLiteral("/Tool"),
                     QLatin1Char('/') + platform::Process::executableName(QStringLiteral("Tool")));
    // Calls are compared in order, so an extra, missing or reordered call fails the row.
    EXPECT_EQ(desktop.calls().join(QLatin1Char('|')), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, OpenAppFolder, ::testing::ValuesIn(kOpenCases),
                         [](const ::testing::TestParamInfo<OpenCase>& row) { return std::string(row.param.name); });

// Two copies of the same program under the same file name "tool", one in app 5's folder and one
// elsewhere; only the first may be ended.
TEST(KillRunningApp, EndsTheCopyInTheAppFolderAndNotTheSameNameElsewhere)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const AppFolders folders(root.path());
    const QString inside = folders.appExecutable(applib::AppKind::Applib, QStringLiteral("5"), QStringLiteral("tool"));
    const QString elsewhere = root.path() + QStringLiteral("/elsewhere/tool");
    QDir().mkpath(QFileInfo(inside).path());
    QDir().mkpath(QFileInfo(elsewhere).path());
    ASSERT_TRUE(QFile::copy(QStringLiteral(KAVREN_PROBE_APP), inside));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KAVREN_PROBE_APP), elsewhere));
    qint64 insidePid = 0;
    qint64 elsewherePid = 0;
    ASSERT_TRUE(platform::Process::startDetached(inside, {}, QFileInfo(inside).path(), &insidePid));
    ASSERT_TRUE(platform::Process::startDetached(elsewhere, {}, QFileInfo(elsewhere).path(), &elsewherePid));
    // Waits up to 2 s for the inside copy to run, so there is something to end.
    ASSERT_TRUE(testsupport::waitUntil([&] { return platform::Process::isRunning(insidePid); }, 2000));

    auto processes = std::make_shared<platform::ProcProcessTable>();
    // The return value is the count of processes ended: exactly one, the copy in the app folder.
    EXPECT_EQ(folders.KillRunningApp(QStringLiteral("5"), QStringLiteral("tool"), applib::AppKind::Applib, *processes),
              1);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !platform::Process::isRunning(insidePid); }, 3000));
    EXPECT_TRUE(platform::Process::isRunning(elsewherePid)) << "a program of the same name elsewhere was ended";
    // Ends the other copy so it does not outlive the test.
    processes->terminate(elsewherePid, true);
    // A missing app folder ends nothing.
    EXPECT_EQ(folders.KillRunningApp(QStringLiteral("6"), QStringLiteral("tool"), applib::AppKind::Applib, *processes),
              0);
}

TEST(AppPageCalls, TextsAreExact)
{
    using applib::AppPageCalls;
    // A task still waiting shows "0% 0 k/s" with the waiting text, each argument single-quoted
    // after the Id.
    EXPECT_EQ(AppPageCalls::uploadsoft(QStringLiteral("5"), AppPageCalls::waitingPercentText(),
                                       AppPageCalls::waitingProgressText()),
              QStringLiteral("uploadsoft('5','0% 0 k/s','等待下载中...')"));
    // 37.25 appears with one decimal as 37.2 in both arguments, and in the second the speed
    // follows after two spaces as "812 k/s".
    EXPECT_EQ(AppPageCalls::uploadsoft(QStringLiteral("5"), AppPageCalls::percentText(37.25),
                                       AppPageCalls::progressText(37.25, 812)),
              QStringLiteral("uploadsoft('5','37.2','37.2%  812 k/s')"));
    EXPECT_EQ(AppPageCalls::uploadSuccess(QStringLiteral("5")), QStringLiteral("uploadSuccess('5')"));
    // The load type is given as a number and sent quoted like the Id.
    EXPECT_EQ(AppPageCalls::cancelLoad(QStringLiteral("5"), 2), QStringLiteral("cancelLoad('5','2')"));
    // Base64 of the UTF-8 bytes of "软件包已损坏，安装失败".
    EXPECT_EQ(AppPageCalls::errorMsg(QStringLiteral("软件包已损坏，安装失败")),
              QStringLiteral("errorMsg('6L2v5Lu25YyF5bey5o2f5Z2P77yM5a6J6KOF5aSx6LSl','1')"));
}

} // namespace

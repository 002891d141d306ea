// A whole process killed in the middle of an install, then the same request in a new process:
// the download resumes where the file says and the install completes.
#include "tests/applib/ArchiveMaker.h"
#include "tests/applib/FileService.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <thread>

namespace {

using testsupport::ArchiveFormat;
using testsupport::ArchiveItem;
using testsupport::FileService;

// The probe's path comes first, as argv[0], then the request's arguments; the caller checks that
// the result is a positive pid.
pid_t startProbe(const std::vector<std::string>& arguments)
{
    std::vector<std::string> args { KAVREN_APP_INSTALL_PROBE };
    args.insert(args.end(), arguments.begin(), arguments.end());
    return testsupport::spawnProgram(args);
}

TEST(AppInstallKill, ANewRunOfTheSameRequestResumesTheDownloadAndCompletesTheInstall)
{
    FileService service;
    ASSERT_TRUE(service.ok());
    // 16 MiB of random bytes with seed 11, so the archive barely compresses: at the 2 MiB/s rule
    // the first run would need about 8 s.
    const std::string blob = testsupport::randomBytes(16 * 1024 * 1024, 11);
    FileService::writeFile(QString::fromStdString(service.root() + "/files/8.rar"),
                           testsupport::makeArchive(ArchiveFormat::Zip,
                                                    { ArchiveItem::file("tool", "#!/bin/sh\n", 0755),
                                                      ArchiveItem::file("data/blob.bin", blob) }));
    ASSERT_TRUE(service.setRule(R"({"path":"/files/8.rar","throttle":2097152})"));
    const QString data = QString::fromStdString(service.root()) + QStringLiteral("/data");
    // In the probe's order: data folder, URL, Id "8", name, version "2.5"; no mode is given, so it
    // is an install.
    const std::vector<std::string> request { data.toStdString(), service.url("8.rar").toStdString(), "8", "八号",
                                             "2.5" };
    // The download goes to the kind folder under the app's name, not its Id.
    const QString archive = data + QStringLiteral("/Applib/八号.rar");

    const pid_t first = startProbe(request);
    ASSERT_GT(first, 0);
    // Waits until 2 MiB are on disk, about one second at 2 MiB/s, or at most 10 s, then kills the
    // process in the middle of the download.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (QFileInfo(archive).size() < 2 * 1024 * 1024 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ::kill(first, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(first, &status, 0), first);
    // WIFSIGNALED tells the kill apart from the process ending on its own, which would leave
    // nothing to resume.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the first run ended on its own";
    EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("/Applib/8")));

    // Without the throttle the second run finishes quickly.
    service.clearRules();
    const pid_t second = startProbe(request);
    ASSERT_GT(second, 0);
    ASSERT_EQ(::waitpid(second, &status, 0), second);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the second run did not report uploadSuccess";

    const std::vector<std::string> ranges = service.ranges("8.rar");
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0], "bytes=0-");
    ASSERT_EQ(ranges[1].rfind("bytes=", 0), 0u);
    // substr(6) drops "bytes=" and stoll stops at '-', so "bytes=2097152-" gives 2097152, which
    // must exceed 1 MiB.
    EXPECT_GT(std::stoll(ranges[1].substr(6)), 1024 * 1024) << "the download did not resume";
    EXPECT_TRUE(FileService::readFile(data + QStringLiteral("/Applib/8/data/blob.bin")) == blob);
    EXPECT_EQ(FileService::readFile(data + QStringLiteral("/DownLoadAppInfo.json")),
              "{\"SoftVersionList\":[{\"Id\":\"8\",\"Version\":\"2.5\"}]}\n");
    // Only the app folder remains: the archive and any staging folder are gone.
    EXPECT_EQ(QDir(data + QStringLiteral("/Applib")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList { QStringLiteral("8") });
}

} // namespace

// The app library end to end against the dev service's file server on loopback: scheduling,
// cancel, pause, reinstall, records and page calls, failed unpacks, a failed update, the list
// request, the runtime installer, retries and refusals.
#include "applib/AppLibrary.h"
#include "applib/AppPageCalls.h"
#include "applib/ArchiveExtractor.h"
#include "tests/support/Printers.h"

#include "platform/Process.h"
#include "platform/linux/ProcProcessTable.h"
#include "tests/applib/ArchiveMaker.h"
#include "tests/applib/FileService.h"
#include "tests/applib/RecordingHost.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <atomic>
#include <clocale>
#include <thread>

namespace {

using applib::AppEntry;
using applib::AppLibrary;
using applib::AppPageCalls;
using applib::ArchiveExtractor;
using applib::TaskState;
using testsupport::ArchiveFormat;
using testsupport::ArchiveItem;
using testsupport::FileService;
using testsupport::RecordingDesktop;
using testsupport::RecordingHost;
using testsupport::waitUntil;

// The bytes of the probe program, packed as "tool" so installed apps can be launched and report
// what they got.
std::string probeProgram()
{
    return FileService::readFile(QStringLiteral(KAVREN_PROBE_APP));
}

// An app archive: the probe program as "tool", a version file and `padding` bytes of data that
// do not compress (so throttled downloads take their time).
std::string appArchive(const std::string& version, std::int64_t padding = 0)
{
    // Mode 0755 so the unpacked tool is executable, which later tests check.
    std::vector<ArchiveItem> items { ArchiveItem::file("tool", probeProgram(), 0755),
                                     ArchiveItem::file("version.txt", version) };
    // Random bytes from seed 7, so the padding keeps its size inside the archive.
    if (padding > 0)
        items.push_back(ArchiveItem::file("data/blob.bin", testsupport::randomBytes(padding, 7)));
    return testsupport::makeArchive(ArchiveFormat::Zip, items);
}

// Each test runs against its own file service; the data folder lies under the service's root, and
// archives are served from its files folder.
class Library : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::setlocale(LC_ALL, "C.UTF-8");
        ASSERT_TRUE(m_service.ok());
        m_data = QString::fromStdString(m_service.root()) + QStringLiteral("/data");
        QDir().mkpath(m_data);
    }

    AppLibrary& library(applib::AppLibraryOptions options = {})
    {
        // Progress reports and retries come every 100 ms to keep tests short; a new call replaces
        // any earlier library, destroying it once the new one is made, so earlier references must
        // not be used.
        options.progressIntervalMs = 100;
        options.retryDelayMs = 100;
        m_library = std::make_unique<AppLibrary>(
            m_host, applib::AppServices { m_data, m_desktop, *m_processes, m_runtime, QStringLiteral("http://help/") },
            options);
        return *m_library;
    }

    // Serves `bytes` as /files/<id>.rar and describes the app.
    AppEntry serve(const QString& id, const std::string& bytes, const QString& version = QStringLiteral("1.0"))
    {
        FileService::writeFile(
            QString::fromStdString(m_service.root()) + QStringLiteral("/files/") + id + QStringLiteral(".rar"), bytes);
        AppEntry entry;
        entry.Id = id;
        entry.Name = QStringLiteral("应用") + id;
        entry.ExeFileName = QStringLiteral("tool");
        entry.DownloadUrl = m_service.url(id.toStdString() + ".rar");
        entry.VersionString = version;
        return entry;
    }
    // A failed ASSERT here returns from throttle only, not from the calling test.
    void throttle(const QString& id, int bytesPerSecond)
    {
        ASSERT_TRUE(m_service.setRule("{\"path\":\"/files/" + id.toStdString()
                                      + ".rar\",\"throttle\":" + std::to_string(bytesPerSecond) + "}"));
    }

    // 1 is Applib; any other kind number means WeApplib.
    QString appFolder(const QString& id, int kind = 1) const
    {
        return m_data + (kind == 1 ? QStringLiteral("/Applib/") : QStringLiteral("/WeApplib/")) + id;
    }
    // The archive is downloaded into the Applib folder under the app's Name, not its Id.
    QString archiveOf(const AppEntry& entry) const
    {
        return m_data + QStringLiteral("/Applib/") + entry.Name + QStringLiteral(".rar");
    }
    std::string records(int kind = 1) const
    {
        return FileService::readFile(
            m_data + (kind == 1 ? QStringLiteral("/DownLoadAppInfo.json") : QStringLiteral("/DownLoadWeAppInfo.json")));
    }
    // True once the host has seen uploadSuccess for the Id within ms, 20 s by default.
    bool installed(const QString& id, int ms = 20000)
    {
        return m_host.waitForScript(AppPageCalls::uploadSuccess(id), ms);
    }
    QStringList launchedArguments(const QString& id) { return testsupport::probeLaunchedIn(appFolder(id)); }

    FileService m_service;
    QString m_data;
    RecordingHost m_host;
    RecordingDesktop m_desktop;
    testsupport::FixedRuntime m_runtime { true };
    std::shared_ptr<platform::ProcessTable> m_processes = std::make_shared<platform::ProcProcessTable>();
    // Declared last so it is destroyed first, while the host, process table and service it uses
    // still exist.
    std::unique_ptr<AppLibrary> m_library;
};

// Two downloads run at once: 1, throttled to 1 MiB/s with 1200 KiB of padding, ends after about
// 1.2 s, 2 needs about 8 s, and 3 must start as 1's slot frees.
TEST_F(Library, ThreeInstallsRunTwoAtOnceAndTheThirdStartsAsSoonAsOneFinishes)
{
    AppLibrary& apps = library();
    const AppEntry first = serve(QStringLiteral("1"), appArchive("1", 1200 * 1024));
    const AppEntry second = serve(QStringLiteral("2"), appArchive("2", 8 * 1024 * 1024));
    const AppEntry third = serve(QStringLiteral("3"), appArchive("3"));
    throttle(QStringLiteral("1"), 1024 * 1024);
    throttle(QStringLiteral("2"), 1024 * 1024);

    // When the third first left the queue, seen every 2 ms, and whether the first was still
    // downloading then. The first is read after the third: its download ends before the third
    // can leave the queue, so a first still downloading means three downloads at once.
    std::atomic<bool> sampling { true };
    // Steady-clock ticks since its epoch; 0 means the third has not been seen leaving yet.
    std::atomic<std::int64_t> thirdLeftQueue { 0 };
    std::atomic<bool> threeAtOnce { false };
    // Polls every 2 ms until the third task leaves the queue or sampling stops.
    std::thread sampler([&] {
        bool queued = false;
        while (sampling && thirdLeftQueue == 0) {
            const TaskState state = apps.taskState(QStringLiteral("3"), applib::AppKind::Applib);
            if (state == TaskState::Queued) {
                queued = true;
            } else if (queued || state != TaskState::Idle) {
                thirdLeftQueue = std::chrono::steady_clock::now().time_since_epoch().count();
                threeAtOnce = apps.taskState(QStringLiteral("1"), applib::AppKind::Applib) == TaskState::Downloading;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });

    apps.RequestApp(first, applib::RequestMode::Install, applib::AppKind::Applib);
    apps.RequestApp(second, applib::RequestMode::Install, applib::AppKind::Applib);
    apps.RequestApp(third, applib::RequestMode::Install, applib::AppKind::Applib);
    // The waiting report shows 3 was queued behind the other two.
    EXPECT_TRUE(m_host.waitForScript(QStringLiteral("uploadsoft('3','0% 0 k/s','等待下载中...')"), 2000));
    EXPECT_TRUE(waitUntil(
        [&] { return apps.taskState(QStringLiteral("1"), applib::AppKind::Applib) == TaskState::Downloading; }, 2000));
    EXPECT_EQ(apps.taskState(QStringLiteral("3"), applib::AppKind::Applib), TaskState::Queued);

    ASSERT_TRUE(installed(QStringLiteral("1")));
    // The time the host recorded uploadSuccess('1'), or now if it was never recorded.
    const auto finished = [&] {
        for (const auto& script : m_host.scripts()) {
            if (script.text == AppPageCalls::uploadSuccess(QStringLiteral("1")))
                return script.at;
        }
        return std::chrono::steady_clock::now();
    }();
    ASSERT_TRUE(waitUntil([&] { return thirdLeftQueue != 0; }, 1000));
    // Rebuilt from the stored tick count, on the same clock as the script times.
    const std::chrono::steady_clock::time_point started { std::chrono::steady_clock::duration(thirdLeftQueue.load()) };
    // Two thread wake-ups apart; the bound leaves room for the thread sanitizer on a busy machine.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(started - finished).count(), 500);
    ASSERT_TRUE(installed(QStringLiteral("3")));
    // 2's 8 MiB at 1 MiB/s outlast both 1 and 3.
    EXPECT_EQ(apps.taskState(QStringLiteral("2"), applib::AppKind::Applib), TaskState::Downloading)
        << "the slow one should still run";
    sampling = false;
    sampler.join();
    // The first's page hears of its success only after it is unpacked, which may be after the
    // third started: what counts is that its download had ended.
    EXPECT_FALSE(threeAtOnce) << "three downloads ran at once";
    // No progress report for an app after its uploadSuccess.
    const QStringList scripts = m_host.scriptTexts();
    // indexOf gives -1 if the success is missing, so the loop then checks every script from index
    // 0.
    const qsizetype success = scripts.indexOf(AppPageCalls::uploadSuccess(QStringLiteral("1")));
    for (qsizetype i = success + 1; i < scripts.size(); ++i)
        EXPECT_FALSE(scripts[i].startsWith(QLatin1String("uploadsoft('1',"))) << scripts[i].toStdString();
}

// 1 and 2 take about 4 s each at 1 MiB/s, so 3 stays queued behind them when it is cancelled.
TEST_F(Library, CancellingAQueuedTaskSendsCancelLoadWithItsLoadTypeAndItNeverDownloads)
{
    AppLibrary& apps = library();
    const AppEntry first = serve(QStringLiteral("1"), appArchive("1", 4 * 1024 * 1024));
    const AppEntry second = serve(QStringLiteral("2"), appArchive("2", 4 * 1024 * 1024));
    const AppEntry third = serve(QStringLiteral("3"), appArchive("3"));
    throttle(QStringLiteral("1"), 1024 * 1024);
    throttle(QStringLiteral("2"), 1024 * 1024);
    apps.RequestApp(first, applib::RequestMode::Install, applib::AppKind::Applib);
    apps.RequestApp(second, applib::RequestMode::Install, applib::AppKind::Applib);
    // An Update, so its cancelLoad carries load type 2; 1, an Install, carries 0.
    apps.RequestApp(third, applib::RequestMode::Update, applib::AppKind::Applib);
    ASSERT_EQ(apps.taskState(QStringLiteral("3"), applib::AppKind::Applib), TaskState::Queued);

    apps.ControlDownload(QStringLiteral("3"), applib::DownloadControl::Cancel, applib::AppKind::Applib);
    EXPECT_TRUE(m_host.sent(QStringLiteral("cancelLoad('3','2')")));
    // Cancelling a queued task makes it Idle at once.
    EXPECT_EQ(apps.taskState(QStringLiteral("3"), applib::AppKind::Applib), TaskState::Idle);
    apps.ControlDownload(QStringLiteral("1"), applib::DownloadControl::Cancel, applib::AppKind::Applib);
    EXPECT_TRUE(m_host.sent(QStringLiteral("cancelLoad('1','0')")));
    // The freed slot goes to nobody: 3 was cancelled. A slot is handed on as the task leaving
    // it ends, so once 1 is idle the scheduler has had its turn.
    ASSERT_TRUE(waitUntil(
        [&] { return apps.taskState(QStringLiteral("1"), applib::AppKind::Applib) == TaskState::Idle; }, 3000));
    EXPECT_EQ(apps.queuedTasks(applib::AppKind::Applib), 0);
    EXPECT_EQ(apps.taskState(QStringLiteral("3"), applib::AppKind::Applib), TaskState::Idle);
    // The service never saw a request for 3's file.
    EXPECT_TRUE(m_service.ranges("3.rar").empty());
    EXPECT_FALSE(m_host.sent(AppPageCalls::uploadSuccess(QStringLiteral("3"))));
}

// The same app's task runs a second time; its reports and its speed must start from zero again.
TEST_F(Library, AReusedTaskReportsItsOwnRequestAndCountsSpeedFromItsOwnStart)
{
    AppLibrary& apps = library();
    apps.RequestApp(serve(QStringLiteral("1"), appArchive("1.0", 4 * 1024 * 1024)), applib::RequestMode::Install,
                    applib::AppKind::Applib);
    ASSERT_TRUE(installed(QStringLiteral("1")));
    ASSERT_TRUE(waitUntil(
        [&] { return apps.taskState(QStringLiteral("1"), applib::AppKind::Applib) == TaskState::Idle; }, 2000));

    // The same app again, as an update: the idle task runs once more.
    const int before = m_host.scriptsStartingWith(QStringLiteral("uploadsoft('1',")).size();
    const AppEntry update = serve(QStringLiteral("1"), appArchive("2.0", 4 * 1024 * 1024), QStringLiteral("2.0"));
    // At 256 KiB/s the update's 4 MiB take about 16 s, far longer than the test waits.
    throttle(QStringLiteral("1"), 256 * 1024);
    apps.RequestApp(update, applib::RequestMode::Update, applib::AppKind::Applib);
    // The reports of this run that give a speed (the first ones only say it is waiting).
    const QRegularExpression speed(QStringLiteral("%  (\\d+) k/s'\\)$"));
    const auto speeds = [&] {
        QList<int> found;
        // Only the reports after the first run's ones are read.
        for (const QString& report : m_host.scriptsStartingWith(QStringLiteral("uploadsoft('1',")).mid(before)) {
            const QRegularExpressionMatch match = speed.match(report);
            if (match.hasMatch())
                found.append(match.captured(1).toInt());
        }
        return found;
    };
    // Within 5 s at least three reports must give a speed.
    ASSERT_TRUE(waitUntil([&] { return speeds().size() >= 3; }, 5000)) << "no speed was reported";
    // At 256 KiB/s and a report every 100 ms, no report of this run can show thousands of
    // KiB: that would be the first run's count taken as this run's progress.
    for (int kib : speeds())
        EXPECT_LT(kib, 1000);

    apps.ControlDownload(QStringLiteral("1"), applib::DownloadControl::Cancel, applib::AppKind::Applib);
    EXPECT_TRUE(m_host.sent(QStringLiteral("cancelLoad('1','2')"))) << "the update's load type, not the install's";
    EXPECT_FALSE(m_host.sent(QStringLiteral("cancelLoad('1','0')")));
}

// 1 and 2 download at 512 KiB/s with 4 MiB each, so both are still running when cancelled, and 3
// waits in the queue.
TEST_F(Library, CancelAllTellsThePageOfEveryTaskAndStopAllReleasesNothingMore)
{
    AppLibrary& apps = library();
    const AppEntry first = serve(QStringLiteral("1"), appArchive("1", 4 * 1024 * 1024));
    const AppEntry second = serve(QStringLiteral("2"), appArchive("2", 4 * 1024 * 1024));
    throttle(QStringLiteral("1"), 512 * 1024);
    throttle(QStringLiteral("2"), 512 * 1024);
    apps.RequestApp(first, applib::RequestMode::Install, applib::AppKind::Applib);
    apps.RequestApp(second, applib::RequestMode::Reinstall, applib::AppKind::Applib);
    apps.RequestApp(serve(QStringLiteral("3"), appArchive("3")), applib::RequestMode::Update, applib::AppKind::Applib);
    ASSERT_TRUE(waitUntil(
        [&] { return apps.taskState(QStringLiteral("2"), applib::AppKind::Applib) == TaskState::Downloading; }, 2000));

    apps.CancelAllDownloads(applib::AppKind::Applib);
    // One cancelLoad per task, in request order, each with its request's load type: Install 0,
    // Reinstall 1, Update 2.
    EXPECT_EQ(m_host.scriptsStartingWith(QStringLiteral("cancelLoad(")),
              (QStringList { QStringLiteral("cancelLoad('1','0')"), QStringLiteral("cancelLoad('2','1')"),
                             QStringLiteral("cancelLoad('3','2')") }));
    for (const char* id : { "1", "2", "3" })
        EXPECT_EQ(apps.taskState(QString::fromLatin1(id), applib::AppKind::Applib), TaskState::Idle) << id;

    // From here no queued task gets a slot: 4 must stay queued and its file never be requested.
    apps.StopAllAppDownloads();
    apps.RequestApp(serve(QStringLiteral("4"), appArchive("4")), applib::RequestMode::Install, applib::AppKind::Applib);
    EXPECT_TRUE(m_host.waitForScript(QStringLiteral("uploadsoft('4','0% 0 k/s','等待下载中...')"), 2000));
    // A slot is handed out the moment a task is queued or another leaves one: still waiting
    // now, it was not released.
    EXPECT_EQ(apps.queuedTasks(applib::AppKind::Applib), 1);
    EXPECT_EQ(apps.taskState(QStringLiteral("4"), applib::AppKind::Applib), TaskState::Queued);
    EXPECT_TRUE(m_service.ranges("4.rar").empty()) << "released after StopAllAppDownloads";
}

// 8 MiB at 1 MiB/s: far from done when paused after 200 KiB.
TEST_F(Library, PauseHoldsTheByteCountStillAndResumeContinuesIt)
{
    AppLibrary& apps = library();
    const AppEntry entry = serve(QStringLiteral("1"), appArchive("1", 8 * 1024 * 1024));
    throttle(QStringLiteral("1"), 1024 * 1024);
    apps.RequestApp(entry, applib::RequestMode::Install, applib::AppKind::Applib);
    const auto size = [&] { return QFileInfo(archiveOf(entry)).size(); };
    ASSERT_TRUE(waitUntil([&] { return size() > 200 * 1024; }, 5000));

    apps.ControlDownload(QStringLiteral("1"), applib::DownloadControl::Pause, applib::AppKind::Applib);
    // isHeld turns true once the pause has taken effect; the size is read only then.
    ASSERT_TRUE(waitUntil([&] { return apps.isHeld(QStringLiteral("1"), applib::AppKind::Applib); }, 3000));
    const qint64 paused = size();
    const int reports = m_host.scriptsStartingWith(QStringLiteral("uploadsoft('1',")).size();
    // Three of the monitor's periods: a report or a byte now would be one too many.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(size(), paused) << "the download went on while paused";
    EXPECT_EQ(m_host.scriptsStartingWith(QStringLiteral("uploadsoft('1',")).size(), reports)
        << "progress was reported while paused";

    apps.ControlDownload(QStringLiteral("1"), applib::DownloadControl::Resume, applib::AppKind::Applib);
    // After resuming, 100 KiB more must arrive within 3 s; at 1 MiB/s that takes about 0.1 s.
    EXPECT_TRUE(waitUntil([&] { return size() > paused + 100 * 1024; }, 3000));
    EXPECT_EQ(m_service.ranges("1.rar").size(), 1u) << "resume should continue the same transfer";

    // Going away in the middle of a download ends every thread promptly.
    apps.ControlDownload(QStringLiteral("1"), applib::DownloadControl::Pause, applib::AppKind::Applib);
    const auto before = std::chrono::steady_clock::now();
    // The library is destroyed while its download is paused; 3 s is the bound allowed.
    m_library.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(3));
}

TEST_F(Library, InstallRecordsTheVersionThenTellsThePage)
{
    AppLibrary& apps = library();
    const AppEntry entry = serve(QStringLiteral("5"), appArchive("1.2"), QStringLiteral("1.2"));
    apps.RequestApp(entry, applib::RequestMode::Install, applib::AppKind::Applib);
    ASSERT_TRUE(installed(QStringLiteral("5")));
    // Exact text: one object with SoftVersionList and a trailing newline.
    EXPECT_EQ(records(), "{\"SoftVersionList\":[{\"Id\":\"5\",\"Version\":\"1.2\"}]}\n");
    // The same record as the page receives it: a JSON array indented by three spaces per level.
    EXPECT_EQ(apps.InstalledVersionsText(),
              QStringLiteral("[\n   {\n      \"Id\" : \"5\",\n      \"Version\" : \"1.2\"\n   }\n]\n"));
    EXPECT_EQ(FileService::readFile(appFolder(QStringLiteral("5")) + QStringLiteral("/version.txt")), "1.2");
    // The executable bit from 0755 survives the unpack.
    EXPECT_TRUE(QFileInfo(appFolder(QStringLiteral("5")) + QStringLiteral("/tool")).isExecutable());
    // The archive has gone, and uploadSuccess is the last word about the app.
    EXPECT_EQ(
        QDir(m_data + QStringLiteral("/Applib")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("5") });
    EXPECT_TRUE(waitUntil(
        [&] { return apps.taskState(QStringLiteral("5"), applib::AppKind::Applib) == TaskState::Idle; }, 2000));
    EXPECT_EQ(m_host.scriptTexts().last(), QStringLiteral("uploadSuccess('5')"));
    // Each progress report is either the waiting text or a percent with one decimal, that percent
    // again and a whole speed in k/s.
    for (const QString& report : m_host.scriptsStartingWith(QStringLiteral("uploadsoft('5',")))
        EXPECT_TRUE(report.contains(QRegularExpression(QStringLiteral(
            "^uploadsoft\\('5','(0% 0 k/s','等待下载中\\.\\.\\.|\\d+\\.\\d','\\d+\\.\\d%  \\d+ k/s)'\\)$"))))
            << report.toStdString();

    // The second kind records in its own file and keeps its page calls to itself.
    const int pageCalls = m_host.scriptTexts().size();
    // Kind WeApplib: its record goes to DownLoadWeAppInfo.json and the page gets no script, so the
    // count stays the same.
    apps.RequestApp(serve(QStringLiteral("9"), appArchive("3.1"), QStringLiteral("3.1")), applib::RequestMode::Install,
                    applib::AppKind::WeApplib);
    EXPECT_TRUE(waitUntil([&] { return records(2).find("\"9\"") != std::string::npos; }, 20000));
    EXPECT_TRUE(QFileInfo(appFolder(QStringLiteral("9"), 2) + QStringLiteral("/tool")).isFile());
    EXPECT_EQ(m_host.scriptTexts().size(), pageCalls);
}

TEST_F(Library, ReinstallEndsTheRunningCopyRemovesTheFolderAndInstallsAgain)
{
    AppLibrary& apps = library();
    const AppEntry entry = serve(QStringLiteral("4"), appArchive("1"));
    apps.RequestApp(entry, applib::RequestMode::Install, applib::AppKind::Applib);
    ASSERT_TRUE(installed(QStringLiteral("4")));
    // The library's own launcher starts the installed tool, so there is a running copy to end.
    apps.launcher().LaunchApp(QStringLiteral("4"), QStringLiteral("tool"), QString(), QString());
    const QStringList launched = launchedArguments(QStringLiteral("4"));
    ASSERT_FALSE(launched.isEmpty());
    const qint64 pid = launched[0].toLongLong();
    ASSERT_TRUE(platform::Process::isRunning(pid));
    // A file the install did not bring, which the reinstall must remove.
    FileService::writeFile(appFolder(QStringLiteral("4")) + QStringLiteral("/notes.txt"), "the user's");

    apps.RequestApp(entry, applib::RequestMode::Reinstall, applib::AppKind::Applib);
    EXPECT_TRUE(waitUntil([&] { return !platform::Process::isRunning(pid); }, 2000))
        << "the running copy was not ended";
    // Two uploadSuccess scripts: the install's and the reinstall's.
    ASSERT_TRUE(
        waitUntil([&] { return m_host.scriptsStartingWith(QStringLiteral("uploadSuccess('4')")).size() == 2; }, 20000));
    EXPECT_FALSE(QFileInfo::exists(appFolder(QStringLiteral("4")) + QStringLiteral("/notes.txt")));
    EXPECT_TRUE(QFileInfo(appFolder(QStringLiteral("4")) + QStringLiteral("/tool")).isFile());
    // Two requests: the reinstall downloaded the archive again.
    EXPECT_EQ(m_service.ranges("4.rar").size(), 2u);
}

TEST_F(Library, AReinstallWhileTheAppIsBeingUpdatedRemovesNothingUnderTheRunningUpdate)
{
    AppLibrary& apps = library();
    apps.RequestApp(serve(QStringLiteral("4"), appArchive("1")), applib::RequestMode::Install, applib::AppKind::Applib);
    ASSERT_TRUE(installed(QStringLiteral("4")));
    ASSERT_TRUE(waitUntil(
        [&] { return apps.taskState(QStringLiteral("4"), applib::AppKind::Applib) == TaskState::Idle; }, 2000));
    FileService::writeFile(appFolder(QStringLiteral("4")) + QStringLiteral("/notes.txt"), "the user's");

    // 2 MiB at 1 MiB/s, so the update is still downloading when the reinstall arrives.
    const AppEntry update = serve(QStringLiteral("4"), appArchive("2", 2 * 1024 * 1024), QStringLiteral("2"));
    throttle(QStringLiteral("4"), 1024 * 1024);
    apps.RequestApp(update, applib::RequestMode::Update, applib::AppKind::Applib);
    ASSERT_TRUE(waitUntil(
        [&] { return apps.taskState(QStringLiteral("4"), applib::AppKind::Applib) == TaskState::Downloading; }, 2000));
    // The folder belongs to the running update until it ends.
    apps.RequestApp(update, applib::RequestMode::Reinstall, applib::AppKind::Applib);
    // Checked at once: the reinstall did not remove the folder while the update held it.
    EXPECT_EQ(FileService::readFile(appFolder(QStringLiteral("4")) + QStringLiteral("/notes.txt")), "the user's");
    ASSERT_TRUE(
        waitUntil([&] { return m_host.scriptsStartingWith(QStringLiteral("uploadSuccess('4')")).size() == 2; }, 20000));
    EXPECT_EQ(FileService::readFile(appFolder(QStringLiteral("4")) + QStringLiteral("/version.txt")), "2");
    // The user's file is expected to remain after the update as well.
    EXPECT_EQ(FileService::readFile(appFolder(QStringLiteral("4")) + QStringLiteral("/notes.txt")), "the user's");
}

// One bad archive: a function that builds its bytes, and the failure the extractor must report.
struct BadArchiveCase
{
    const char* name;
    std::string (*make)();
    ArchiveExtractor::Failure failure;
};

KAVREN_PRINT_ROW(BadArchiveCase)

const BadArchiveCase kBadArchives[] = {
    { "DotDot",
      [] {
          // A zip entry whose path climbs two folders up.
          return testsupport::makeArchive(
              ArchiveFormat::Zip,
              { ArchiveItem::file("tool", "x", 0755), ArchiveItem::file("../../escaped.txt", "escaped") });
      },
      ArchiveExtractor::Failure::Unsafe },
    { "Encrypted",
      [] { return testsupport::makeArchive(ArchiveFormat::Zip, { ArchiveItem::file("tool", "x", 0755) }, "pw"); },
      ArchiveExtractor::Failure::Encrypted },
    { "Truncated",
      [] {
          // Half of the archive: a zip's central directory sits at its end, so the cut loses it
          // along with much of the data.
          std::string bytes = appArchive("1", 300000);
          bytes.resize(bytes.size() / 2);
          return bytes;
      },
      ArchiveExtractor::Failure::Damaged },
};

// Library's fixture plus a row from kBadArchives.
class BadArchive : public Library, public ::testing::WithParamInterface<BadArchiveCase>
{
};

TEST_P(BadArchive, IsReportedWithErrorMsgAndInstallsRecordsAndLeavesNothing)
{
    AppLibrary& apps = library();
    apps.RequestApp(serve(QStringLiteral("6"), GetParam().make()), applib::RequestMode::Install,
                    applib::AppKind::Applib);
    // The error expected is errorMsg with the extractor's text for the row's failure.
    const QString error = AppPageCalls::errorMsg(ArchiveExtractor::failureText(GetParam().failure));
    ASSERT_TRUE(m_host.waitForScript(error, 20000)) << m_host.scriptTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(waitUntil(
        [&] { return apps.taskState(QStringLiteral("6"), applib::AppKind::Applib) == TaskState::Idle; }, 2000));
    EXPECT_FALSE(m_host.sent(AppPageCalls::uploadSuccess(QStringLiteral("6"))));
    // No record file is ever written for the failed first install.
    EXPECT_FALSE(QFileInfo::exists(m_data + QStringLiteral("/DownLoadAppInfo.json")));
    EXPECT_EQ(
        QDir(m_data + QStringLiteral("/Applib")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList())
        << "the failed install left something";
    // Neither the data folder nor the service root gets the escaping file.
    EXPECT_FALSE(QFileInfo::exists(m_data + QStringLiteral("/escaped.txt")));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(m_service.root()) + QStringLiteral("/escaped.txt")));
}

INSTANTIATE_TEST_SUITE_P(Cases, BadArchive, ::testing::ValuesIn(kBadArchives),
                         [](const ::testing::TestParamInfo<BadArchiveCase>& row) {
                             return std::string(row.param.name);
                         });

TEST_F(Library, AFailedUpdateLeavesTheInstalledVersionWholeAndRunnable)
{
    AppLibrary& apps = library();
    apps.RequestApp(serve(QStringLiteral("7"), appArchive("1.0", 100000)), applib::RequestMode::Install,
                    applib::AppKind::Applib);
    ASSERT_TRUE(installed(QStringLiteral("7")));
    // Taken after the install, to compare with the folder after the failed update.
    const auto before = FileService::snapshot(appFolder(QStringLiteral("7")));

    std::string truncated = appArchive("2.0", 300000);
    // Two thirds of the archive, cut so unpacking fails.
    truncated.resize(truncated.size() * 2 / 3);
    apps.RequestApp(serve(QStringLiteral("7"), truncated, QStringLiteral("2.0")), applib::RequestMode::Update,
                    applib::AppKind::Applib);
    ASSERT_TRUE(m_host.waitForScript(AppPageCalls::errorMsg(QStringLiteral("软件包已损坏，安装失败")), 20000));
    EXPECT_TRUE(waitUntil(
        [&] { return apps.taskState(QStringLiteral("7"), applib::AppKind::Applib) == TaskState::Idle; }, 2000));
    // The folder is unchanged file by file, and the record still says 1.0.
    EXPECT_EQ(FileService::snapshot(appFolder(QStringLiteral("7"))), before) << "the installed version changed";
    EXPECT_EQ(records(), "{\"SoftVersionList\":[{\"Id\":\"7\",\"Version\":\"1.0\"}]}\n");
    EXPECT_EQ(m_host.scriptsStartingWith(QStringLiteral("uploadSuccess('7')")).size(), 1);

    apps.launcher().LaunchApp(QStringLiteral("7"), QStringLiteral("tool"), QStringLiteral("--check"), QString());
    const QStringList launched = launchedArguments(QStringLiteral("7"));
    // Three entries: pid, working folder and "--check", so the old tool still starts.
    ASSERT_EQ(launched.size(), 3) << "the old version does not start";
    EXPECT_EQ(launched[2], QStringLiteral("--check"));
    // Ends the launched tool so it does not outlive the test.
    apps.launcher().CloseLaunchedApps();
    EXPECT_TRUE(waitUntil([&] { return !platform::Process::isRunning(launched[0].toLongLong()); }, 3000));
}

TEST_F(Library, AListRequestsItsElementsUpToAMalformedOneThenShowsTheNotice)
{
    AppLibrary& apps = library();
    const AppEntry a = serve(QStringLiteral("11"), appArchive("a"));
    const AppEntry b = serve(QStringLiteral("12"), appArchive("b"));
    // Text that is not JSON and an empty softArray both pass without a notice; a softArray that is
    // not an array brings the parse notice.
    apps.InstallFromList(QStringLiteral("not json"), applib::RequestMode::Install, applib::AppKind::Applib);
    apps.InstallFromList(QStringLiteral("{\"softArray\":[]}"), applib::RequestMode::Install, applib::AppKind::Applib);
    EXPECT_TRUE(m_host.notices().isEmpty());
    apps.InstallFromList(QStringLiteral("{\"softArray\":\"x\"}"), applib::RequestMode::Install,
                         applib::AppKind::Applib);
    EXPECT_EQ(m_host.notices(), QStringList { AppLibrary::listParseFailureText() });

    // The element before the malformed one is requested; the one after it is not.
    const QString wrong
        = QStringLiteral("{\"softArray\":[{\"Id\":\"11\",\"Name\":\"a\",\"ExeFileName\":\"tool\","
                         "\"DownloadUrl\":\"%1\",\"VersionString\":\"1\"},{\"Id\":[1]},"
                         "{\"Id\":\"12\",\"Name\":\"b\",\"ExeFileName\":\"tool\",\"DownloadUrl\":\"%2\"}]}")
              .arg(a.DownloadUrl, b.DownloadUrl);
    apps.InstallFromList(wrong, applib::RequestMode::Install, applib::AppKind::Applib);
    // The malformed element brings a second notice.
    EXPECT_EQ(m_host.notices().size(), 2);
    EXPECT_TRUE(installed(QStringLiteral("11")));
    // Element 12 never got a task, so it is still Idle.
    EXPECT_EQ(apps.taskState(QStringLiteral("12"), applib::AppKind::Applib), TaskState::Idle);
    EXPECT_TRUE(m_service.ranges("12.rar").empty()) << "an element after the malformed one was requested";

    // Element 12 again, alone and now complete, so this time it installs.
    const QString list = QStringLiteral("{\"softArray\":[{\"Id\":\"12\",\"Name\":\"b\","
                                        "\"ExeFileName\":\"tool\",\"DownloadUrl\":\"%1\",\"VersionString\":2}]}")
                             .arg(b.DownloadUrl);
    apps.InstallFromList(list, applib::RequestMode::Install, applib::AppKind::Applib);
    EXPECT_TRUE(installed(QStringLiteral("12")));
    // Recorded in the order the installs finished; the number became text.
    EXPECT_NE(records().find("{\"Id\":\"11\",\"Version\":\"1\"}"), std::string::npos) << records();
    EXPECT_NE(records().find("{\"Id\":\"12\",\"Version\":\"2\"}"), std::string::npos) << records();
}

// One row of names as the page would send them: the Id, the app Name and the executable name, with
// one of them bad per row.
struct BadNamesCase
{
    const char* name;
    const char* id;
    const char* appName;
    const char* exeFileName;
};

KAVREN_PRINT_ROW(BadNamesCase)

const BadNamesCase kBadNames[] = {
    { "EmptyId", "", "a", "tool" },
    { "DotDotId", "..", "a", "tool" },
    { "IdWithASlash", "../Applib", "a", "tool" },
    { "IdOfTheLibrarysOwnNames", ".5.unpacking-AbC123", "a", "tool" },
    { "IdWithALineBreak", "5\n", "a", "tool" },
    { "EmptyName", "5", "", "tool" },
    { "NameLeavingTheFolder", "5", "../../evil", "tool" },
    { "EmptyExeFileName", "5", "a", "" },
    { "ExeFileNameLeavingTheFolder", "5", "a", "../../tool" },
};

class BadNames : public Library, public ::testing::WithParamInterface<BadNamesCase>
{
};

TEST_P(BadNames, AreRefusedWithErrorMsgBeforeAnythingTouchesTheDisk)
{
    AppLibrary& apps = library();
    // An installed app 5 with a file of its own; a Reinstall that got through would remove it.
    FileService::writeFile(appFolder(QStringLiteral("5")) + QStringLiteral("/keep.txt"), "installed");
    // A snapshot of the whole data folder, to show nothing under it changed.
    const auto before = FileService::snapshot(m_data);
    AppEntry entry = serve(QStringLiteral("5"), appArchive("1"));
    entry.Id = QString::fromUtf8(GetParam().id);
    entry.Name = QString::fromUtf8(GetParam().appName);
    entry.ExeFileName = QString::fromUtf8(GetParam().exeFileName);
    apps.RequestApp(entry, applib::RequestMode::Reinstall, applib::AppKind::Applib);
    // The only script the page gets is the error: no cancelLoad and no progress.
    EXPECT_EQ(m_host.scriptTexts(), QStringList { AppPageCalls::errorMsg(AppLibrary::badNamesText()) });
    EXPECT_EQ(FileService::snapshot(m_data), before);
    // Nor was the archive requested.
    EXPECT_TRUE(m_service.ranges("5.rar").empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, BadNames, ::testing::ValuesIn(kBadNames),
                         [](const ::testing::TestParamInfo<BadNamesCase>& row) { return std::string(row.param.name); });

// An Id that looks like a pattern must still touch only its own folders.
TEST_F(Library, AnIdThatLooksLikeAPatternLeavesOtherAppsUnpacksAlone)
{
    AppLibrary& apps = library();
    // Another app's unpack in progress, as its staging folder stands beside the app folders.
    const QString otherUnpack = m_data + QStringLiteral("/Applib/.5.unpacking-AbC123");
    FileService::writeFile(otherUnpack + QStringLiteral("/half.bin"), "being written");
    // Installed under the name "*" itself, as the version file in its folder shows.
    apps.RequestApp(serve(QStringLiteral("*"), appArchive("1")), applib::RequestMode::Install, applib::AppKind::Applib);
    ASSERT_TRUE(installed(QStringLiteral("*")));
    EXPECT_EQ(FileService::readFile(otherUnpack + QStringLiteral("/half.bin")), "being written");
    EXPECT_EQ(FileService::readFile(appFolder(QStringLiteral("*")) + QStringLiteral("/version.txt")), "1");
}

TEST_F(Library, AnArchiveThatUnpacksBeyondTheBoundFailsAndLeavesNothing)
{
    applib::AppLibraryOptions options;
    // Here the bound's floor is 1 MiB, well under the 8 MiB of zeros.
    options.unpackLimits.minimumBound = 1024 * 1024;
    AppLibrary& apps = library(options);
    // 8 MiB of zeros pack into a few kilobytes: far beyond 20 times the archive.
    const std::string bomb = testsupport::makeArchive(
        ArchiveFormat::Zip,
        { ArchiveItem::file("tool", "x", 0755), ArchiveItem::file("zeros", std::string(8 << 20, '\0')) });
    // Keeps the case meaningful: 20 times the archive stays below 1 MiB, so neither figure allows
    // the 8 MiB that come out.
    ASSERT_LT(bomb.size() * 20, 1024u * 1024u);
    apps.RequestApp(serve(QStringLiteral("6"), bomb), applib::RequestMode::Install, applib::AppKind::Applib);
    // On a timeout every script the page got is printed with the failure.
    ASSERT_TRUE(m_host.waitForScript(AppPageCalls::errorMsg(QStringLiteral("软件包解压后过大，已停止安装")), 20000))
        << m_host.scriptTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(m_host.sent(AppPageCalls::uploadSuccess(QStringLiteral("6"))));
    // Nothing is recorded and the kind folder is left empty.
    EXPECT_FALSE(QFileInfo::exists(m_data + QStringLiteral("/DownLoadAppInfo.json")));
    EXPECT_EQ(
        QDir(m_data + QStringLiteral("/Applib")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList());
}

TEST_F(Library, AReinstallWhoseDownloadFailsKeepsTheInstalledVersion)
{
    AppLibrary& apps = library();
    const AppEntry entry = serve(QStringLiteral("4"), appArchive("1"));
    apps.RequestApp(entry, applib::RequestMode::Install, applib::AppKind::Applib);
    ASSERT_TRUE(installed(QStringLiteral("4")));
    ASSERT_TRUE(waitUntil(
        [&] { return apps.taskState(QStringLiteral("4"), applib::AppKind::Applib) == TaskState::Idle; }, 2000));
    const auto before = FileService::snapshot(appFolder(QStringLiteral("4")));

    // From now on every request for the file gets 404.
    ASSERT_TRUE(m_service.setRule(R"({"path":"/files/4.rar","status":404})"));
    apps.RequestApp(entry, applib::RequestMode::Reinstall, applib::AppKind::Applib);
    // Two requests in all: the first install's and the refused reinstall's.
    EXPECT_TRUE(waitUntil([&] { return m_service.ranges("4.rar").size() == 2; }, 3000));
    EXPECT_TRUE(waitUntil(
        [&] { return apps.taskState(QStringLiteral("4"), applib::AppKind::Applib) == TaskState::Idle; }, 3000));
    EXPECT_EQ(FileService::snapshot(appFolder(QStringLiteral("4"))), before) << "the installed version is gone";
    // The record keeps "1.0", the entry's version, although the archive's version.txt says "1".
    EXPECT_EQ(records(), "{\"SoftVersionList\":[{\"Id\":\"4\",\"Version\":\"1.0\"}]}\n");
}

TEST_F(Library, ThePageHearsUploadSuccessOnceTheTaskIsFreeToRunAgain)
{
    AppLibrary& apps = library();
    std::atomic<int> stateAtSuccess { -1 };
    // The observer runs as each script is sent, so it captures the task's state at the moment of
    // uploadSuccess.
    m_host.observeScripts([&](const QString& script) {
        if (script == AppPageCalls::uploadSuccess(QStringLiteral("5")))
            stateAtSuccess = static_cast<int>(apps.taskState(QStringLiteral("5"), applib::AppKind::Applib));
    });
    apps.RequestApp(serve(QStringLiteral("5"), appArchive("1")), applib::RequestMode::Install, applib::AppKind::Applib);
    ASSERT_TRUE(installed(QStringLiteral("5")));
    // Idle by then: a new request could already start the task.
    EXPECT_EQ(stateAtSuccess.load(), static_cast<int>(TaskState::Idle));
}

TEST_F(Library, AVersionRecordThatCannotBeWrittenFailsTheInstallAndKeepsTheOldVersion)
{
    AppLibrary& apps = library();
    apps.RequestApp(serve(QStringLiteral("5"), appArchive("1")), applib::RequestMode::Install, applib::AppKind::Applib);
    ASSERT_TRUE(installed(QStringLiteral("5")));
    ASSERT_TRUE(waitUntil(
        [&] { return apps.taskState(QStringLiteral("5"), applib::AppKind::Applib) == TaskState::Idle; }, 2000));
    const auto before = FileService::snapshot(appFolder(QStringLiteral("5")));
    // A folder where the record file goes: no write can replace it.
    const QString record = m_data + QStringLiteral("/DownLoadAppInfo.json");
    // The rename must succeed, so the record file existed after the first install.
    ASSERT_TRUE(QFile::rename(record, record + QStringLiteral(".saved")));
    ASSERT_TRUE(QDir().mkpath(record));

    apps.RequestApp(serve(QStringLiteral("5"), appArchive("2"), QStringLiteral("2.0")), applib::RequestMode::Update,
                    applib::AppKind::Applib);
    ASSERT_TRUE(m_host.waitForScript(AppPageCalls::errorMsg(QStringLiteral("无法保存软件版本记录，安装失败")), 20000))
        << m_host.scriptTexts().join(QLatin1Char('\n')).toStdString();
    // Still a single uploadSuccess: the failed update sent none.
    EXPECT_EQ(m_host.scriptsStartingWith(QStringLiteral("uploadSuccess('5')")).size(), 1);
    EXPECT_EQ(FileService::snapshot(appFolder(QStringLiteral("5"))), before);
    // Only the app folder remains; the update left no staging folder behind.
    EXPECT_EQ(
        QDir(m_data + QStringLiteral("/Applib")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("5") });
}

// App 26 has a tool in its folder already, put there by hand with no record; the request asks
// before running it.
TEST_F(Library, TheInstalledRuntimeInstallerAsksBeforeRunningAgain)
{
    AppLibrary& apps = library();
    const AppEntry entry = serve(QStringLiteral("26"), appArchive("4.0"));
    QDir().mkpath(appFolder(QStringLiteral("26")));
    QFile::copy(QStringLiteral(KAVREN_PROBE_APP), appFolder(QStringLiteral("26")) + QStringLiteral("/tool"));

    // Answer no: the page still gets uploadSuccess, and nothing is launched.
    m_host.answer({ false });
    apps.RequestApp(entry, applib::RequestMode::Install, applib::AppKind::Applib);
    EXPECT_EQ(m_host.questions(), QStringList { AppLibrary::installerQuestionText() });
    EXPECT_EQ(m_host.scriptTexts(), QStringList { QStringLiteral("uploadSuccess('26')") });
    EXPECT_TRUE(apps.launcher().launchedApps().isEmpty());

    // Answer yes: the installer is launched.
    m_host.answer({ true });
    apps.RequestApp(entry, applib::RequestMode::Install, applib::AppKind::Applib);
    EXPECT_EQ(apps.launcher().launchedApps().size(), 1);
    EXPECT_FALSE(launchedArguments(QStringLiteral("26")).isEmpty());
    apps.launcher().CloseLaunchedApps();
    // Neither request downloaded the archive.
    EXPECT_TRUE(m_service.ranges("26.rar").empty());
}

TEST_F(Library, AFreshRuntimeInstallerRunsInsteadOfBeingRecorded)
{
    AppLibrary& apps = library();
    apps.RequestApp(serve(QStringLiteral("26"), appArchive("4.0")), applib::RequestMode::Install,
                    applib::AppKind::Applib);
    // Downloaded, unpacked and then run: the probe's launch record exists, but no record file is
    // written.
    ASSERT_TRUE(installed(QStringLiteral("26")));
    EXPECT_FALSE(launchedArguments(QStringLiteral("26")).isEmpty()) << "the installer did not run";
    EXPECT_FALSE(QFileInfo::exists(m_data + QStringLiteral("/DownLoadAppInfo.json")));
    // Ends the installer left running in its folder.
    m_processes->terminateInFolder(appFolder(QStringLiteral("26")), QStringLiteral("tool"));
}

TEST_F(Library, AFailedDownloadIsRetriedAndResumesARefusedOneEndsSilently)
{
    AppLibrary& apps = library();
    // 2 MiB of padding, so a drop at 500000 bytes falls in the middle of the download.
    const AppEntry flaky = serve(QStringLiteral("1"), appArchive("1", 2 * 1024 * 1024));
    // The first connection is dropped after 500000 bytes, once; later ones are served in full.
    ASSERT_TRUE(m_service.setRule(R"({"path":"/files/1.rar","dropAfter":500000,"uses":1})"));
    apps.RequestApp(flaky, applib::RequestMode::Install, applib::AppKind::Applib);
    ASSERT_TRUE(installed(QStringLiteral("1")));
    const auto ranges = m_service.ranges("1.rar");
    ASSERT_GE(ranges.size(), 2u);
    EXPECT_EQ(ranges[0], "bytes=0-");
    // The retry asks for a range starting past 0, resuming the partial file.
    EXPECT_NE(ranges[1], "bytes=0-") << "the retry did not resume";

    AppEntry refused = serve(QStringLiteral("2"), appArchive("2"));
    // A 404 is a refusal, which ends the task without a retry or a page call.
    ASSERT_TRUE(m_service.setRule(R"({"path":"/files/2.rar","status":404})"));
    apps.RequestApp(refused, applib::RequestMode::Install, applib::AppKind::Applib);
    EXPECT_TRUE(waitUntil([&] { return !m_service.ranges("2.rar").empty(); }, 3000));
    EXPECT_TRUE(waitUntil(
        [&] { return apps.taskState(QStringLiteral("2"), applib::AppKind::Applib) == TaskState::Idle; }, 3000));
    // No script about app 2 except progress reports: no errorMsg, no uploadSuccess, no cancelLoad.
    for (const QString& script : m_host.scriptTexts())
        EXPECT_FALSE(script.contains(QLatin1String("('2'")) && !script.startsWith(QLatin1String("uploadsoft")))
            << script.toStdString();
    EXPECT_EQ(m_service.ranges("2.rar").size(), 1u) << "a refusal must not be retried";
}

} // namespace

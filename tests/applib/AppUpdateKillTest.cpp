// Updates of a many-file app, each in a process of its own, killed at random moments: after
// every kill and the start that follows (recovery), the app folder is wholly one version and
// its record names that version. KAVREN_KILL_LOOP_KILLS and KAVREN_KILL_LOOP_FILES make the
// run longer or the app larger; KAVREN_KILL_LOOP_SEED repeats a run.
#include "applib/AppFolderSwitch.h"

#include "platform/JsonReader.h"
#include "tests/applib/ArchiveMaker.h"
#include "tests/applib/FileService.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <json/json.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sys/wait.h>
#include <thread>

namespace {

using testsupport::ArchiveFormat;
using testsupport::ArchiveItem;
using testsupport::FileService;

int setting(const char* name, int fallback)
{
    const char* value = std::getenv(name);
    return value && std::atoi(value) > 0 ? std::atoi(value) : fallback;
}

std::string versionArchive(const std::string& version, int files)
{
    std::vector<ArchiveItem> items;
    items.reserve(static_cast<size_t>(files));
    for (int i = 0; i < files; ++i)
        items.push_back(
            ArchiveItem::file("part" + std::to_string(i % 20) + "/f" + std::to_string(i) + ".txt", version));
    return testsupport::makeArchive(ArchiveFormat::Zip, items);
}

// The version every file of the folder holds, "mixed" when they differ or some are missing,
// "" without a folder.
std::string versionIn(const QString& folder, int files)
{
    if (!QFileInfo(folder).isDir())
        return {};
    std::string version;
    int found = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const std::string text = FileService::readFile(it.next());
        if (!version.empty() && text != version)
            return "mixed";
        version = text;
        ++found;
    }
    return found == files ? version : "mixed";
}

// The version the record names for the app, "" when it names none, "unreadable" when the
// file does not parse.
std::string recordedVersion(const QString& data, const std::string& id)
{
    const QString path = data + QStringLiteral("/DownLoadAppInfo.json");
    if (!QFileInfo::exists(path))
        return {};
    Json::Value root;
    if (!platform::JsonReader::parse(FileService::readFile(path), &root) || !root.isObject())
        return "unreadable";
    for (const Json::Value& record : root["SoftVersionList"]) {
        if (record["Id"].asString() == id)
            return record["Version"].asString();
    }
    return {};
}

pid_t startUpdate(const QString& data, const std::string& url, const std::string& version)
{
    return testsupport::spawnProgram({ KAVREN_APP_INSTALL_PROBE, data.toStdString(), url, "8", "八号", version, "2" });
}

TEST(AppUpdateKill, EveryAppFolderIsWhollyOneVersionAndMatchesItsRecordAfterEachKill)
{
    const int files = setting("KAVREN_KILL_LOOP_FILES", 1000);
    const int kills = setting("KAVREN_KILL_LOOP_KILLS", 50);
    const unsigned seed = static_cast<unsigned>(
        setting("KAVREN_KILL_LOOP_SEED",
                static_cast<int>(std::chrono::steady_clock::now().time_since_epoch().count() & 0x7fffffff)));
    std::printf("seed %u, %d files, %d kills\n", seed, files, kills);

    FileService service;
    ASSERT_TRUE(service.ok());
    const std::string versions[] = { "1", "2" };
    for (const std::string& v : versions)
        FileService::writeFile(QString::fromStdString(service.root() + "/files/v" + v + ".rar"),
                               versionArchive(v, files));
    const QString data = QString::fromStdString(service.root()) + QStringLiteral("/data");
    const QString app = data + QStringLiteral("/Applib/8");

    // The first install, then one whole update: how long that takes sets the range of the kill
    // moments.
    ASSERT_EQ(testsupport::waitForExit(startUpdate(data, service.url("v1.rar").toStdString(), "1")), 0);
    QElapsedTimer timer;
    timer.start();
    ASSERT_EQ(testsupport::waitForExit(startUpdate(data, service.url("v2.rar").toStdString(), "2")), 0);
    const qint64 whole = std::max<qint64>(timer.elapsed(), 20);
    ASSERT_EQ(versionIn(app, files), "2");

    std::mt19937 random(seed);
    std::uniform_int_distribution<qint64> moment(0, whole * 11 / 10);
    int killed = 0;
    int finished = 0;
    int checked = 0;
    int mixed = 0;
    int switched = 0; // kills after which the new version was in place
    for (int round = 0; killed < kills && round < kills * 4; ++round) {
        const std::string& version = versions[round % 2];
        const pid_t pid = startUpdate(data, service.url("v" + version + ".rar").toStdString(), version);
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(moment(random)));
        ::kill(pid, SIGKILL);
        const int code = testsupport::waitForExit(pid);
        const bool wasKilled = code == 128 + SIGKILL;
        if (wasKilled)
            ++killed;
        else if (code == 0)
            ++finished;
        else
            ADD_FAILURE() << "the update ended with " << code;

        // What the next start does before anything else.
        applib::AppFolderSwitch::recoverAll(data);
        const std::string inFolder = versionIn(app, files);
        const std::string recorded = recordedVersion(data, "8");
        ++checked;
        if (inFolder == "mixed")
            ++mixed;
        if (wasKilled && inFolder == version)
            ++switched;
        EXPECT_NE(inFolder, "mixed") << "round " << round;
        EXPECT_EQ(inFolder, recorded) << "round " << round << ": the folder and its record differ";
        if (inFolder == "mixed" || inFolder != recorded)
            break;
    }
    std::printf("kills %d (%d of them after the switch), whole updates %d, folders checked %d, mixed folders %d "
                "(one update takes %lld ms)\n",
                killed, switched, finished, checked, mixed, static_cast<long long>(whole));
    EXPECT_GE(killed, kills);
    EXPECT_EQ(QDir(data + QStringLiteral("/Applib"))
                  .entryList({ QStringLiteral(".*") }, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList())
        << "staging folders or journals were left behind";
}

} // namespace

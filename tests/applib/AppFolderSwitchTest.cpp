// The switch from an installed app version to a new one: stopped at each of its steps (as a
// kill would stop it) and recovered as the next start does, the app folder is wholly one
// version and matches its record; a running program of the old version keeps running.
#include "applib/AppFolderSwitch.h"
#include "tests/support/Printers.h"

#include "applib/VersionRecords.h"
#include "tests/applib/FileService.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

namespace {

using applib::AppFolderSwitch;
using testsupport::FileService;
using Step = AppFolderSwitch::Step;

// versionIn counts the files it finds against this number, so a folder that lost or never got some
// of the 40 files reads as "mixed" even when every file it has holds one version.
constexpr int kFiles = 40;

// An app version: kFiles files in two folders, each holding the version text.
void writeVersion(const QString& folder, const std::string& version)
{
    // Files alternate between two subfolders by parity, e.g. i = 3 goes to part1/file3.txt and i =
    // 4 to part0/file4.txt, so a switch has nested folders to move, not one flat list.
    for (int i = 0; i < kFiles; ++i) {
        const QString name = QStringLiteral("%1/part%2/file%3.txt").arg(folder).arg(i % 2).arg(i);
        FileService::writeFile(name, version);
    }
}

// The version the folder wholly holds: every file there with the same text, none missing;
// "mixed" otherwise, "" when there is no folder.
std::string versionIn(const QString& folder)
{
    // A missing folder gives "", the value the rows expect when a first install was undone and no
    // app folder should remain.
    if (!QFileInfo(folder).isDir())
        return {};
    const auto tree = FileService::snapshot(folder);
    std::string version;
    int files = 0;
    // Entries whose content is "folder" are skipped; for the rest the text after the last ':' is
    // taken as the file's text. With no ':' at all, rfind gives npos and npos + 1 wraps to 0, so
    // the whole content is taken.
    for (const auto& [path, content] : tree) {
        if (content == "folder")
            continue;
        ++files;
        const std::string text = content.substr(content.rfind(':') + 1);
        // The first file sets the version; any later file with other text ends the scan at once as
        // "mixed".
        if (!version.empty() && text != version)
            return "mixed";
        version = text;
    }
    // E.g. 39 files all holding "2" still give "mixed", since one of the 40 is missing.
    return files == kFiles ? version : "mixed";
}

// One stop to test: whether version 1 is installed first, whether commit runs with the seam's
// withoutExchange set, the step after which the seam throws, and the version the folder and record
// must hold after recovery, "" meaning neither exists.
struct StopCase
{
    const char* name;
    bool installedBefore;
    bool withoutExchange;
    Step stopAfter;
    const char* versionAfterRecovery;
};

KAVREN_PRINT_ROW(StopCase)

const StopCase kStops[] = {
    { "StoppedAfterTheJournal", true, false, Step::JournalWritten, "1" },
    { "StoppedAfterTheExchange", true, false, Step::Swapped, "2" },
    { "StoppedAfterTheRecord", true, false, Step::Recorded, "2" },
    { "StoppedWithTheOldFolderAside", true, true, Step::OldSetAside, "1" },
    { "StoppedAfterThePairOfRenames", true, true, Step::Swapped, "2" },
    { "FirstInstallStoppedAfterTheJournal", false, false, Step::JournalWritten, "" },
    { "FirstInstallStoppedAfterItsRename", false, false, Step::Swapped, "2" },
};

// Each test gets a fresh temporary data root; the app is always Applib app "5" at <root>/Applib/5.
class SwitchStopped : public ::testing::TestWithParam<StopCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        m_data = m_root.path();
        m_app = m_data + QStringLiteral("/Applib/5");
        // Only the kind folder is made here: the app folder exists only where a row installs
        // version 1 first.
        QDir().mkpath(m_data + QStringLiteral("/Applib"));
    }
    std::string record() const { return FileService::readFile(m_data + QStringLiteral("/DownLoadAppInfo.json")); }
    static std::string recordOf(const char* version)
    {
        // For "" the expected record text is empty as well, which is what the rows for an undone
        // first install ask record() to return.
        return *version ? std::string("{\"SoftVersionList\":[{\"Id\":\"5\",\"Version\":\"") + version + "\"}]}\n"
                        : std::string();
    }

    QTemporaryDir m_root;
    QString m_data;
    QString m_app;
};

// Thrown from the seam so that commit leaves off right after the chosen step, as a kill would;
// EXPECT_THROW then checks that it came out of commit.
struct Stopped
{
};

TEST_P(SwitchStopped, IsCompletedOrUndoneByTheNextStart)
{
    const StopCase& row = GetParam();
    if (row.installedBefore) {
        writeVersion(m_app, "1");
        ASSERT_TRUE(applib::VersionRecords::RecordVersion(m_data, applib::AppKind::Applib, QStringLiteral("5"),
                                                          QStringLiteral("1")));
    }
    // The staging folder is made for the app folder before commit; it must be gone after recovery,
    // since the kind folder may then hold only "5".
    const QString staging = AppFolderSwitch::makeStaging(m_app, nullptr);
    ASSERT_FALSE(staging.isEmpty());
    writeVersion(staging, "2");

    AppFolderSwitch::Seams seams;
    seams.withoutExchange = row.withoutExchange;
    // The seam is handed each step as commit passes it; throwing at row.stopAfter leaves every
    // later step undone.
    seams.after = [&](Step step) {
        if (step == row.stopAfter)
            throw Stopped {};
    };
    EXPECT_THROW(AppFolderSwitch::commit(
                     staging, m_app, true,
                     AppFolderSwitch::Record { applib::AppKind::Applib, QStringLiteral("5"), QStringLiteral("2") },
                     nullptr, &seams),
                 Stopped);

    // recoverAll over the data root plays the next start: it must either finish the switch to "2"
    // or undo it to what was there before.
    AppFolderSwitch::recoverAll(m_data);
    EXPECT_EQ(versionIn(m_app), row.versionAfterRecovery);
    EXPECT_EQ(record(), recordOf(row.versionAfterRecovery));
    // Hidden entries are listed too, so any hidden leftover of the switch fails the test.
    const QStringList left
        = QDir(m_data + QStringLiteral("/Applib")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(left, *row.versionAfterRecovery ? QStringList { QStringLiteral("5") } : QStringList())
        << "leftovers: " << left.join(QLatin1Char(' ')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, SwitchStopped, ::testing::ValuesIn(kStops),
                         [](const ::testing::TestParamInfo<StopCase>& row) { return std::string(row.param.name); });

TEST(AppFolderSwitch, ARunningProgramOfTheOldVersionKeepsRunning)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString app = root.path() + QStringLiteral("/Applib/5");
    QDir().mkpath(app);
    ASSERT_TRUE(QFile::copy(QStringLiteral(KAVREN_PROBE_APP), app + QStringLiteral("/tool")));
    qint64 pid = 0;
    ASSERT_TRUE(QProcess::startDetached(app + QStringLiteral("/tool"), {}, app, &pid));
    // Waits up to 5 s for launched.txt, which the probe writes in its working folder, so the old
    // program is surely running before its folder is switched.
    ASSERT_TRUE(testsupport::waitUntil([&] { return QFileInfo::exists(app + QStringLiteral("/launched.txt")); }, 5000));

    const QString staging = AppFolderSwitch::makeStaging(app, nullptr);
    FileService::writeFile(staging + QStringLiteral("/tool"), "the new program");
    // No record and no seams: a plain switch, which must report Switched.
    ASSERT_EQ(AppFolderSwitch::commit(staging, app, false, std::nullopt), AppFolderSwitch::Outcome::Switched);
    EXPECT_EQ(FileService::readFile(app + QStringLiteral("/tool")), "the new program");
    // Signal 0 sends nothing and only checks that the process exists, so 0 means the old program
    // survived the switch of its folder; the next line ends it.
    EXPECT_EQ(::kill(static_cast<pid_t>(pid), 0), 0) << "the old version's program was ended";
    ::kill(static_cast<pid_t>(pid), SIGKILL);
}

TEST(AppFolderSwitch, RecoveryLeavesOtherAppsAndTheirLookalikesAlone)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString kind = root.path() + QStringLiteral("/Applib");
    // A leftover of app 5, and names that only look like leftovers of other apps.
    FileService::writeFile(kind + QStringLiteral("/.5.unpacking-AbC123/half"), "x");
    // Not hidden, so this is an app folder that merely looks like a leftover, and it must stay.
    FileService::writeFile(kind + QStringLiteral("/5.unpacking-AbC123/kept"), "an app of that name");
    FileService::writeFile(kind + QStringLiteral("/.5.unpacking-AbC1234/kept"), "seven letters: not ours");
    FileService::writeFile(kind + QStringLiteral("/5/kept"), "app 5");
    // Only the first of these is a leftover of app 5: the expected list below holds every other
    // entry and lacks it.
    AppFolderSwitch::recoverAll(root.path());
    EXPECT_EQ(QDir(kind).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList { QStringLiteral(".5.unpacking-AbC1234"), QStringLiteral("5"),
                             QStringLiteral("5.unpacking-AbC123") }));
}

} // namespace

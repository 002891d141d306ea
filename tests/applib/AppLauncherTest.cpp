// The launcher: its command lines, a real start with the page's parameters, the missing and the
// locked program, the runtime check, Id "27" through the desktop, and ending launched apps.
#include "applib/AppLauncher.h"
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

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

using applib::AppLauncher;
using applib::AppPageCalls;
using testsupport::FileService;
using testsupport::RecordingDesktop;
using testsupport::RecordingHost;

// One row: the app Id, the page's parameter text, the single command line expected for the path
// "/a b/tool", and the argument list the process receives.
struct CommandCase
{
    const char* name;
    const char* id;
    const char* parameters;
    const char* commandLine;
    QStringList arguments;
};

KAVREN_PRINT_ROW(CommandCase)

const CommandCase kCommandCases[] = {
    { "NoParametersIsTheBarePath", "5", "", "/a b/tool", {} },
    { "ParametersFollowTheQuotedPath",
      "5",
      "-x \"two words\"",
      "\"/a b/tool\" -x \"two words\"",
      { QStringLiteral("-x"), QStringLiteral("two words") } },
    { "Id44SaysSilent", "44", "anything at all", "\"/a b/tool\" /s", { QStringLiteral("/s") } },
    { "Id21SaysSilent", "21", "-q", "\"/a b/tool\" /s", { QStringLiteral("/s") } },
    { "Id21WithoutParametersStaysBare", "21", "", "/a b/tool", {} },
};

class LaunchCommand : public ::testing::TestWithParam<CommandCase>
{
};

// The rows show the rules: without parameters the path stays bare even with its space; with them
// it is quoted and they follow; Ids 44 and 21 replace any parameters with "/s", but 21 without
// parameters gets none.
TEST_P(LaunchCommand, IsSplitAsAShellWould)
{
    const CommandCase& row = GetParam();
    const QString id = QString::fromUtf8(row.id);
    const QString parameters = QString::fromUtf8(row.parameters);
    EXPECT_EQ(AppLauncher::commandLine(id, QStringLiteral("/a b/tool"), parameters),
              QString::fromUtf8(row.commandLine));
    EXPECT_EQ(AppLauncher::arguments(id, parameters), row.arguments);
}

INSTANTIATE_TEST_SUITE_P(Cases, LaunchCommand, ::testing::ValuesIn(kCommandCases),
                         [](const ::testing::TestParamInfo<CommandCase>& row) { return std::string(row.param.name); });

// Makes a file unwritable even for root (the immutable attribute), or by its mode otherwise.
class Unwritable
{
public:
    // Root ignores mode bits, so as root the immutable attribute is set; otherwise the mode keeps
    // only owner read and execute.
    explicit Unwritable(const QString& path)
        : m_path(QFile::encodeName(path))
    {
        if (::geteuid() == 0)
            setImmutable(true);
        else
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    // Only the root case is undone: an immutable file could not be removed along with the
    // temporary folder.
    ~Unwritable()
    {
        if (::geteuid() == 0)
            setImmutable(false);
    }
    Unwritable(const Unwritable&) = delete;
    Unwritable& operator=(const Unwritable&) = delete;
    // True when access() reports the file not writable, whichever way that was reached; the test
    // skips otherwise.
    bool ok() const { return ::access(m_path.constData(), W_OK) != 0; }

private:
    // Reads the file's flags, sets or clears the immutable bit and writes them back; a file that
    // cannot be opened or a flag call that fails leaves it unchanged, which ok() then shows.
    void setImmutable(bool on)
    {
        const int fd = ::open(m_path.constData(), O_RDONLY);
        if (fd < 0)
            return;
        int flags = 0;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        ::close(fd);
    }
    QByteArray m_path;
};

class Launching : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_data.isValid()); }

    // Copies the probe program to <data>/Applib/<id>/<executable name> and returns that path; a
    // failed copy fails the test, but the path is still returned.
    QString install(const QString& id, const QString& exe)
    {
        const QString program = m_data.path() + QStringLiteral("/Applib/") + id + QLatin1Char('/')
            + platform::Process::executableName(exe);
        QDir().mkpath(QFileInfo(program).path());
        EXPECT_TRUE(QFile::copy(QStringLiteral(KAVREN_PROBE_APP), program));
        return program;
    }
    // What the probe app wrote: its pid, working folder and arguments.
    QStringList launched(const QString& id)
    {
        // Entry 0 is the pid, entry 1 the working folder and the rest the arguments, as the tests
        // below read them.
        return testsupport::probeLaunchedIn(m_data.path() + QStringLiteral("/Applib/") + id);
    }

    AppLauncher launcher(bool runtimePresent = true)
    {
        // Each call makes a new FixedRuntime kept in the fixture, so it lives as long as the
        // fixture; runtimePresent false makes the launcher find the runtime missing.
        m_runtime = std::make_unique<testsupport::FixedRuntime>(runtimePresent);
        return AppLauncher(m_host,
                           applib::AppServices { m_data.path(), m_desktop, *m_processes, *m_runtime,
                                                 QStringLiteral("http://support.example/") });
    }

    QTemporaryDir m_data;
    RecordingHost m_host;
    RecordingDesktop m_desktop;
    // The real process table, shared by every launcher built here.
    std::shared_ptr<platform::ProcessTable> m_processes = std::make_shared<platform::ProcProcessTable>();
    std::unique_ptr<testsupport::FixedRuntime> m_runtime;
};

TEST_F(Launching, StartsTheAppInItsFolderWithItsParametersAndCloseLaunchedAppsEndsIt)
{
    const QString program = install(QStringLiteral("5"), QStringLiteral("tool"));
    AppLauncher apps = launcher();
    // The quoted words stay one argument with their space, and the coins "120" reach the host.
    apps.LaunchApp(QStringLiteral("5"), QStringLiteral("tool"), QStringLiteral("--shop \"我的 店\""),
                   QStringLiteral("120"));
    const QStringList seen = launched(QStringLiteral("5"));
    // Four entries: pid, working folder and the two arguments.
    ASSERT_EQ(seen.size(), 4) << seen.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(seen[1], QFileInfo(program).path());
    EXPECT_EQ(seen.mid(2), (QStringList { QStringLiteral("--shop"), QStringLiteral("我的 店") }));
    EXPECT_EQ(m_host.coins(), QStringList { QStringLiteral("120") });
    // A successful launch sends no script to the page.
    EXPECT_TRUE(m_host.scriptTexts().isEmpty());

    apps.LaunchApp(QStringLiteral("5"), QStringLiteral("tool"), QString(), QString());
    // A second launch of Id 5 adds no entry: launched apps are kept one per Id.
    EXPECT_EQ(apps.launchedApps().size(), 1) << "the same Id twice";

    const qint64 pid = seen[0].toLongLong();
    ASSERT_TRUE(platform::Process::isRunning(pid));
    apps.CloseLaunchedApps();
    EXPECT_TRUE(testsupport::waitUntil([&] { return !platform::Process::isRunning(pid); }, 3000));
}

TEST_F(Launching, AMissingProgramIsReportedToThePageAndStillRecorded)
{
    AppLauncher apps = launcher();
    apps.LaunchApp(QStringLiteral("8"), QStringLiteral("gone"), QString(), QStringLiteral("7"));
    const QString program
        = m_data.path() + QStringLiteral("/Applib/8/") + platform::Process::executableName(QStringLiteral("gone"));
    // The page hears errorMsg carrying a message built around the program's full path.
    EXPECT_EQ(m_host.scriptTexts(),
              QStringList { AppPageCalls::errorMsg(QStringLiteral("文件 ") + program
                                                   + QStringLiteral(" 不存在，点击“确定”查看解决方法")) });
    EXPECT_EQ(m_host.scriptTexts().value(0).left(9), QStringLiteral("errorMsg("));
    // Even so the launch is recorded and the coins are sent.
    EXPECT_EQ(apps.launchedApps().size(), 1);
    EXPECT_EQ(m_host.coins(), QStringList { QStringLiteral("7") });
}

TEST_F(Launching, ALockedProgramOffersTheHelpPageAndRecordsNothing)
{
    const QString program = install(QStringLiteral("5"), QStringLiteral("tool"));
    Unwritable locked(program);
    // Skipped where neither the attribute nor the mode makes the file unwritable, e.g. as root on
    // a file system without the immutable flag.
    if (!locked.ok())
        GTEST_SKIP() << "cannot make a file unwritable here";
    AppLauncher apps = launcher();
    // A queued answer of true: the question is answered yes and the desktop opens the help page
    // under the support base given in launcher().
    m_host.answer({ true });
    apps.LaunchApp(QStringLiteral("5"), QStringLiteral("tool"), QString(), QStringLiteral("9"));
    EXPECT_EQ(m_host.questions(),
              QStringList { QStringLiteral("文件 ") + program + QStringLiteral(" 不存在，点击“确定”查看解决方法") });
    EXPECT_EQ(m_desktop.calls(), QStringList { QStringLiteral("openUrl http://support.example/group/1/thread/3") });
    EXPECT_TRUE(apps.launchedApps().isEmpty());
    EXPECT_TRUE(m_host.coins().isEmpty());
    // No launched.txt: the probe never ran.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(program).path() + QStringLiteral("/launched.txt")));

    // After an install the question goes to the page thread; cancel opens nothing.
    apps.RunAppExecutable(QStringLiteral("5"), QStringLiteral("tool"), QString());
    // Right after RunAppExecutable the question has not been asked yet: it waits as a page-thread
    // task.
    EXPECT_EQ(m_host.questions().size(), 1) << "asked on the worker";
    m_host.answer({ false });
    // Running the page tasks asks it, now answered false, so the desktop gets no second call.
    m_host.runPageThreadTasks();
    EXPECT_EQ(m_host.questions().size(), 2);
    EXPECT_EQ(m_desktop.calls().size(), 1);
}

TEST_F(Launching, WithoutTheRuntimeOnlyIds26And27Go)
{
    install(QStringLiteral("5"), QStringLiteral("tool"));
    const QString installer = install(QStringLiteral("27"), QStringLiteral("setup"));
    // The runtime check finds the runtime absent.
    AppLauncher apps = launcher(false);
    apps.LaunchApp(QStringLiteral("5"), QStringLiteral("tool"), QString(), QStringLiteral("3"));
    // Id 5 is refused with the runtime question, and is neither recorded nor charged coins.
    EXPECT_EQ(m_host.questions(), QStringList { AppLauncher::runtimeMissingText() });
    EXPECT_TRUE(apps.launchedApps().isEmpty());
    EXPECT_TRUE(m_host.coins().isEmpty());

    // Id 27 is opened through the desktop as a local file URL instead of being started, and is
    // still recorded.
    apps.LaunchApp(QStringLiteral("27"), QStringLiteral("setup"), QString(), QString());
    EXPECT_EQ(m_desktop.calls(),
              QStringList { QStringLiteral("openUrl ") + QUrl::fromLocalFile(installer).toString() });
    EXPECT_EQ(apps.launchedApps().size(), 1);
}

} // namespace

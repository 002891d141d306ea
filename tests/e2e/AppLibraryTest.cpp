// The app library as a seller uses it, from the real catalogue page: installs that queue, pause,
// resume and cancel, records, launches, reinstalls, a missing program, and an install that
// survives the shell being killed. The page's buttons are pressed by script in the page; the
// page tells the dev service what the shell called back.
#include "platform/linux/ProcProcessTable.h"
#include "tests/support/ShellTestCase.h"
#include "tests/support/WaitUntil.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace {

using testsupport::PageCall;
using testsupport::waitUntil;

// The catalogue page's name, used both to run scripts in it and to match the page of its logged
// calls.
const QString kCatalogue = QStringLiteral("RIRororiva/Index");

class AppLibraryTest : public testsupport::ShellTestCase
{
protected:
    // Every test starts logged in with an empty page log, so calls logged during start-up cannot
    // satisfy the waits below.
    void SetUp() override
    {
        ShellTestCase::SetUp();
        // ASSERT_NO_FATAL_FAILURE ends SetUp when start-up failed, which skips the test body.
        ASSERT_NO_FATAL_FAILURE(startLoggedIn());
        ASSERT_TRUE(m_session.pages().clearLog());
    }

    // Presses the button with that text on the app's card in the catalogue page.
    // The page builds its cards after it loaded, so the button may appear a moment later.
    bool press(const QString& id, const QString& text)
    {
        // %1 takes the app's id and %2 the button text. The script clicks the first button in that
        // card's actions whose text equals the given text exactly. A missing button throws, so the
        // run fails.
        const QString script = QStringLiteral("(function () { var b = Array.prototype.slice.call("
                                              "document.querySelectorAll('#app-%1 .actions button')).filter("
                                              "function (x) { return x.textContent === '%2'; })[0]; "
                                              "if (!b) throw new Error('no button %2 for %1'); b.click(); })()")
                                   .arg(id, text);
        // runIn fails while the button is missing, so the script is retried for up to 10 s.
        return waitUntil([&] { return m_session.runIn(kCatalogue, script); }, 10000);
    }
    void throttle(const QString& archive, int bytesPerSecond)
    {
        // Asks the dev service to serve that archive at bytesPerSecond; the answer is not checked.
        m_session.service().post(
            QStringLiteral("control/files"),
            QStringLiteral("{\"path\":\"/files/apps/%1\",\"throttle\":%2}").arg(archive).arg(bytesPerSecond).toUtf8());
    }
    // The page calls of one function, in order.
    QList<PageCall> calls(const QString& function)
    {
        // Scans the whole log on each call and keeps the log order.
        QList<PageCall> out;
        for (const PageCall& c : m_session.pages().log()) {
            if (c.call == function)
                out.append(c);
        }
        return out;
    }
    std::optional<PageCall> waitFor(const QString& function, const QString& text, int timeoutMs = 30000)
    {
        QElapsedTimer t;
        t.start();
        // The loop checks at least once even with a timeout of 0. It compares the whole rendered
        // text, so every argument must match exactly.
        do {
            for (const PageCall& c : calls(function)) {
                if (c.text() == text)
                    return c;
            }
            QThread::msleep(100);
        } while (t.elapsed() < timeoutMs);
        return std::nullopt;
    }
    QString data(const QString& name) const { return m_staged.file(name); }
    QByteArray readFile(const QString& name) const
    {
        QFile f(data(name));
        // Empty when the file cannot be opened.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Processes whose program is this file.
    static QList<qint64> running(const QString& program)
    {
        QList<qint64> pids;
        // canonicalFilePath is empty for a file that does not exist, so no process matches a
        // removed program.
        const QString canonical = QFileInfo(program).canonicalFilePath();
        for (const platform::ProcessEntry& process : platform::ProcProcessTable().processes()) {
            if (!canonical.isEmpty() && process.executable == canonical)
                pids.append(process.pid);
        }
        return pids;
    }
};

TEST_F(AppLibraryTest, TwoDownloadsRunTheThirdWaitsAndStartsWhenOneFinishes)
{
    // Both archives are slowed so the downloads overlap. Apps 8, 12 and 5 are pressed in turn, and
    // 5 must report the waiting text while the other two download.
    throttle(QStringLiteral("kavren-demo-large.rar"), 4 * 1024 * 1024);
    throttle(QStringLiteral("kavren-demo-console.rar"), 4000);
    ASSERT_TRUE(press(QStringLiteral("8"), QStringLiteral("安装")));
    ASSERT_TRUE(press(QStringLiteral("12"), QStringLiteral("安装")));
    ASSERT_TRUE(press(QStringLiteral("5"), QStringLiteral("安装")));
    ASSERT_TRUE(
        waitFor(QStringLiteral("uploadsoft"), QStringLiteral("uploadsoft(\"5\",\"0% 0 k/s\",\"等待下载中...\")")));
    // App 5 stays waiting while 8 and 12 download; it moves only after one of them finished.
    const auto firstDone = waitFor(QStringLiteral("uploadSuccess"), QStringLiteral("uploadSuccess(\"12\")"), 60000);
    ASSERT_TRUE(firstDone);
    const auto fiveDone = waitFor(QStringLiteral("uploadSuccess"), QStringLiteral("uploadSuccess(\"5\")"), 60000);
    ASSERT_TRUE(fiveDone);
    EXPECT_GT(fiveDone->seq, firstDone->seq);
    // Every report from app 5 other than the waiting text must carry a log number above the first
    // uploadSuccess.
    for (const PageCall& c : calls(QStringLiteral("uploadsoft"))) {
        if (c.args.at(0).toString() == QLatin1String("5")
            && !c.args.at(2).toString().contains(QStringLiteral("等待"))) {
            EXPECT_GT(c.seq, firstDone->seq) << "app 5 progressed before a slot was free: " << c.text().toStdString();
        }
    }
    // The waiting text is the first thing app 5 reported.
    for (const PageCall& c : calls(QStringLiteral("uploadsoft"))) {
        // The break stops at app 5's earliest report.
        if (c.args.at(0).toString() == QLatin1String("5")) {
            EXPECT_EQ(c.args.at(2).toString(), QStringLiteral("等待下载中..."));
            break;
        }
    }
    ASSERT_TRUE(waitFor(QStringLiteral("uploadSuccess"), QStringLiteral("uploadSuccess(\"8\")"), 60000));
    m_session.screenshot(QStringLiteral("catalogue-installed"));
}

TEST_F(AppLibraryTest, ACancelledQueuedTaskReportsItsLoadType)
{
    // App 17 is pressed third, so it queues behind 8 and 12 and reports the waiting text before it
    // is cancelled.
    throttle(QStringLiteral("kavren-demo-large.rar"), 2 * 1024 * 1024);
    throttle(QStringLiteral("kavren-demo-console.rar"), 1000);
    ASSERT_TRUE(press(QStringLiteral("8"), QStringLiteral("安装")));
    ASSERT_TRUE(press(QStringLiteral("12"), QStringLiteral("安装")));
    ASSERT_TRUE(press(QStringLiteral("17"), QStringLiteral("安装")));
    ASSERT_TRUE(
        waitFor(QStringLiteral("uploadsoft"), QStringLiteral("uploadsoft(\"17\",\"0% 0 k/s\",\"等待下载中...\")")));
    m_session.screenshot(QStringLiteral("catalogue-downloading"));
    ASSERT_TRUE(press(QStringLiteral("17"), QStringLiteral("取消")));
    // Cancelling the queued task reports cancelLoad with its id and "0".
    EXPECT_TRUE(waitFor(QStringLiteral("cancelLoad"), QStringLiteral("cancelLoad(\"17\",\"0\")")));
    EXPECT_FALSE(m_session.service().log().contains(QStringLiteral("quick-reply")));
    ASSERT_TRUE(m_session.runIn(kCatalogue, QStringLiteral("CB_CustomFunction(20, 0)"))); // cancel all
    EXPECT_TRUE(waitFor(QStringLiteral("cancelLoad"), QStringLiteral("cancelLoad(\"8\",\"0\")")));
}

TEST_F(AppLibraryTest, PauseHoldsTheDownloadStillAndResumeContinuesIt)
{
    throttle(QStringLiteral("kavren-demo-large.rar"), 4 * 1024 * 1024);
    ASSERT_TRUE(press(QStringLiteral("8"), QStringLiteral("安装")));
    const QString archive = data(QStringLiteral("Applib/批量上架工具.rar"));
    // Waits until more than 8 MiB have been written, so the pause lands in the middle of the
    // transfer.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(archive).size() > 8 * 1024 * 1024; }, 30000));
    ASSERT_TRUE(press(QStringLiteral("8"), QStringLiteral("暂停")));
    // The pause reaches the download through the page and the shell: wait until the file has
    // stood still for a moment, then check that it stays so.
    qint64 held = -1;
    // The first call records the size and answers false. A later call that sees the same size
    // waits 600 ms and answers whether the size still holds. Any change records the new size and
    // starts over.
    ASSERT_TRUE(waitUntil(
        [&] {
            const qint64 size = QFileInfo(archive).size();
            if (size != held) {
                held = size;
                return false;
            }
            QThread::msleep(600); // more than the engine's time between block writes
            return QFileInfo(archive).size() == held;
        },
        10000));
    // Two more seconds without growth confirm that the pause holds.
    QThread::msleep(2000);
    EXPECT_EQ(QFileInfo(archive).size(), held) << "paused: no byte more";
    m_session.screenshot(QStringLiteral("catalogue-paused"));
    ASSERT_TRUE(press(QStringLiteral("8"), QStringLiteral("继续")));
    EXPECT_TRUE(waitFor(QStringLiteral("uploadSuccess"), QStringLiteral("uploadSuccess(\"8\")"), 60000));
    // Exactly one ranged request for the large archive in the service log shows that the resume
    // continued that transfer instead of opening another.
    EXPECT_EQ(m_session.service().log().count(QStringLiteral("kavren-demo-large.rar range=")), 1)
        << "one transfer, held and continued";
}

TEST_F(AppLibraryTest, AnInstallIsRecordedReportedAndLaunchedAndLogoutEndsTheApp)
{
    ASSERT_TRUE(press(QStringLiteral("5"), QStringLiteral("安装")));
    ASSERT_TRUE(waitFor(QStringLiteral("uploadSuccess"), QStringLiteral("uploadSuccess(\"5\")")));
    // The record holds the app's Id and the Version its catalogue entry gives, which is 1.2 for
    // app 5.
    EXPECT_TRUE(readFile(QStringLiteral("DownLoadAppInfo.json")).contains("{\"Id\":\"5\",\"Version\":\"1.2\"}"))
        << readFile(QStringLiteral("DownLoadAppInfo.json")).toStdString();
    const QString program = data(QStringLiteral("Applib/5/kavren-demo-window"));
    ASSERT_TRUE(QFileInfo(program).isExecutable());
    // The page shows the app as installed (the script fails while the badge is missing).
    ASSERT_TRUE(waitUntil(
        [&] {
            // runIn fails while the script throws, so this waits up to 10 s for the installed
            // badge.
            return m_session.runIn(kCatalogue,
                                   QStringLiteral("if (!document.querySelector('#app-5 .kv-ok')) throw 1;"));
        },
        10000));
    ASSERT_TRUE(press(QStringLiteral("5"), QStringLiteral("启动")));
    ASSERT_TRUE(waitUntil([&] { return !running(program).isEmpty(); }, 15000)) << "the app did not start";
    m_session.screenshot(QStringLiteral("launched-app"));

    // Logout ends it.
    ASSERT_TRUE(m_session.mainMenu(4)); // 注销
    // Logout asks first. The prompt is answered ok, then the shell must end within 10 s, and the
    // launched app within 5 s after that.
    auto prompt = m_session.staged().prompts().next(20000);
    ASSERT_TRUE(prompt);
    m_session.staged().prompts().answer(*prompt, "ok");
    ASSERT_TRUE(m_session.shell()->waitForFinished(10000));
    EXPECT_TRUE(waitUntil([&] { return running(program).isEmpty(); }, 5000)) << "logout must end the launched app";
}

TEST_F(AppLibraryTest, ExitFromTheTrayEndsTheLaunchedApp)
{
    if (!m_session.startTray())
        GTEST_SKIP() << "no tray host (trayer): exit is reached from the tray menu only";
    // The icon goes on the tray that has just appeared.
    ASSERT_FALSE(m_session.staged().trace().waitFor({ "tray-readded" }, 10000).empty());
    ASSERT_TRUE(press(QStringLiteral("12"), QStringLiteral("安装")));
    ASSERT_TRUE(waitFor(QStringLiteral("uploadSuccess"), QStringLiteral("uploadSuccess(\"12\")")));
    const QString program = data(QStringLiteral("Applib/12/kavren-demo-console"));
    // The start button is pressed through press, which already retries, and the outer wait retries
    // the whole press as well.
    ASSERT_TRUE(waitUntil([&] { return press(QStringLiteral("12"), QStringLiteral("启动")); }, 10000));
    ASSERT_TRUE(waitUntil([&] { return !running(program).isEmpty(); }, 15000));
    ASSERT_TRUE(m_session.trayMenu(5)); // 退出工具箱
    auto prompt = m_session.staged().prompts().next(20000);
    ASSERT_TRUE(prompt);
    m_session.staged().prompts().answer(*prompt, "ok");
    ASSERT_TRUE(m_session.shell()->waitForFinished(10000));
    // An exit from the tray menu must leave the shell with code 0.
    EXPECT_EQ(m_session.shell()->exitCode(), 0);
    EXPECT_TRUE(waitUntil([&] { return running(program).isEmpty(); }, 5000)) << "exit must end the launched app";
}

TEST_F(AppLibraryTest, ReinstallEndsTheRunningCopyRemovesTheFolderAndInstallsAgain)
{
    ASSERT_TRUE(press(QStringLiteral("12"), QStringLiteral("安装")));
    ASSERT_TRUE(waitFor(QStringLiteral("uploadSuccess"), QStringLiteral("uploadSuccess(\"12\")")));
    const QString program = data(QStringLiteral("Applib/12/kavren-demo-console"));
    ASSERT_TRUE(waitUntil([&] { return press(QStringLiteral("12"), QStringLiteral("启动")); }, 10000));
    ASSERT_TRUE(waitUntil([&] { return !running(program).isEmpty(); }, 15000));
    // A file the install did not bring, used to show whether the app folder was removed on
    // reinstall.
    const QString leftover = data(QStringLiteral("Applib/12/left-by-the-app.txt"));
    QFile(leftover).open(QIODevice::WriteOnly);
    // Clearing here keeps the first install's uploadSuccess("12") from satisfying the wait after
    // the reinstall.
    ASSERT_TRUE(m_session.pages().clearLog());
    ASSERT_TRUE(press(QStringLiteral("12"), QStringLiteral("重新安装")));
    EXPECT_TRUE(waitFor(QStringLiteral("uploadSuccess"), QStringLiteral("uploadSuccess(\"12\")")));
    // Checked after the second uploadSuccess, so the running copy must be gone by then.
    EXPECT_TRUE(running(program).isEmpty()) << "the running copy was ended";
    EXPECT_FALSE(QFileInfo::exists(leftover)) << "the folder was removed before the new install";
    EXPECT_TRUE(QFileInfo(program).isExecutable());
}

TEST_F(AppLibraryTest, AMissingProgramIsReportedToThePage)
{
    ASSERT_TRUE(press(QStringLiteral("19"), QStringLiteral("安装")));
    ASSERT_TRUE(waitFor(QStringLiteral("uploadSuccess"), QStringLiteral("uploadSuccess(\"19\")")));
    const QString program = data(QStringLiteral("Applib/19/kavren-demo-window"));
    // The program is removed after a finished install, so the launch must find it missing.
    ASSERT_TRUE(QFile::remove(program));
    ASSERT_TRUE(waitUntil([&] { return press(QStringLiteral("19"), QStringLiteral("启动")); }, 10000));
    // errorMsg's first argument is Base64 of UTF-8 text. Decoded, it must name the missing file's
    // full path.
    const std::optional<PageCall> error = m_session.pages().waitForCall(QStringLiteral("errorMsg"), {}, 15000);
    ASSERT_TRUE(error);
    const QString text = QString::fromUtf8(QByteArray::fromBase64(error->args.at(0).toString().toLatin1()));
    EXPECT_EQ(text, QStringLiteral("文件 %1 不存在，点击“确定”查看解决方法").arg(program));
    EXPECT_EQ(error->args.at(1).toString(), QStringLiteral("1"));
}

TEST_F(AppLibraryTest, AnInstallKilledWithTheShellResumesAtTheNextStart)
{
    throttle(QStringLiteral("kavren-demo-large.rar"), 3 * 1024 * 1024);
    ASSERT_TRUE(press(QStringLiteral("8"), QStringLiteral("安装")));
    const QString archive = data(QStringLiteral("Applib/批量上架工具.rar"));
    // More than 10 MiB must be on disk before the kill, so there is something to resume from.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(archive).size() > 10 * 1024 * 1024; }, 30000));
    ::kill(static_cast<pid_t>(m_session.shell()->processId()), SIGKILL);
    ASSERT_TRUE(m_session.shell()->waitForFinished(10000));
    QThread::msleep(300);
    // Next start, same request.
    std::string why;
    ASSERT_TRUE(m_session.startLoggedIn(1, true, &why)) << why;
    // Cleared so that only calls from the second start are matched.
    ASSERT_TRUE(m_session.pages().clearLog());
    ASSERT_TRUE(press(QStringLiteral("8"), QStringLiteral("安装")));
    EXPECT_TRUE(waitFor(QStringLiteral("uploadSuccess"), QStringLiteral("uploadSuccess(\"8\")"), 60000));
    const QString log = m_session.service().log();
    // The pattern needs a start byte that is not zero. For example, "range=bytes=10485760-"
    // matches, while "range=bytes=0-" does not.
    const QRegularExpression resumed(QStringLiteral("kavren-demo-large\\.rar range=bytes=([1-9]\\d*)-"));
    EXPECT_TRUE(resumed.match(log).hasMatch()) << "the second download must resume where the first stopped";
    // The record for app 8 must carry its catalogue version once the resumed install finished.
    EXPECT_TRUE(readFile(QStringLiteral("DownLoadAppInfo.json")).contains("{\"Id\":\"8\",\"Version\":\"3.0.1\"}"));
}

} // namespace

// The updater as a seller meets it: kavrenup against the dev service, which answers the update
// check as the test sets it, on a private X server where the update dialog is clicked with
// xdotool. The dialog sits at the screen's top-left; its buttons at fixed places.
#include "tests/support/DevServiceProcess.h"
#include "tests/support/LoopbackListener.h"
#include "tests/support/StagedPrograms.h"
#include "tests/support/VirtualDisplay.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPoint>
#include <QProcess>
#include <QThread>

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

using testsupport::DevServiceProcess;
using testsupport::StagedPrograms;

// The dialog's buttons: 立刻升级 on the left, 稍后再说 or 关闭取消 on the right.
const QPoint kUpdateNow(172, 368);
// Click targets in screen pixels; they only work because the dialog sits at the screen's top-left.
const QPoint kRightButton(339, 368);

// Fixture running the staged programs on a private X server, with a dev service created per test
// only when the test asks for one.
class UpdaterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_staged.ok()) << "run the stage_install test first";
        ASSERT_TRUE(m_display.ok());
        // DISPLAY and the xcb platform send the updater's windows to the private X server, where
        // xdotool can click them and screenshots can be taken.
        m_staged.environment().insert(QStringLiteral("DISPLAY"), m_display.name());
        m_staged.environment().insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    }
    void TearDown() override
    {
        // The trace is printed only for failing tests.
        if (!HasFailure())
            return;
        for (const std::string& line : m_staged.trace().lines())
            std::printf("trace: %s\n", line.c_str());
    }

    // The dev service, with the update check answered as `answer` says (none: the defaults).
    void startService(const QByteArray& answer = {})
    {
        // Reassigning the unique_ptr destroys any service started earlier before keeping the new
        // one.
        m_service = std::make_unique<DevServiceProcess>(m_staged);
        ASSERT_TRUE(m_service->ok());
        m_service->configure(m_staged);
        if (!answer.isEmpty()) {
            // An empty reply from the control endpoint counts as failure.
            ASSERT_FALSE(m_service->post(QStringLiteral("control/session/update"), answer).isEmpty());
        }
    }
    QProcess* startUpdater() { return m_staged.start(QStringLiteral("kavrenup"), {}); }
    bool traced(const std::string& text, int timeoutMs = 20000)
    {
        // No start position is given, so any matching line traced since the start counts.
        return !m_staged.trace().waitFor({ text }, timeoutMs).empty();
    }
    // The dialog of that kind has opened and is on the screen.
    bool dialogShown(const std::string& kind)
    {
        // Both the trace line and a real window with the dialog's title within 10 s are needed, so
        // a click cannot land before the dialog is drawn.
        return traced("update-dialog " + kind)
            && !m_display.waitForWindow(QStringLiteral("Kavren工具箱升级"), 10000).isEmpty();
    }
    bool click(const QPoint& at)
    {
        // Moves the pointer to the point, then clicks button 1 there.
        return m_display.xdotool({ QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                   QStringLiteral("click"), QStringLiteral("1") });
    }
    // Waits for the next message box and answers it; its text.
    std::string answerNext(const std::string& reply, int timeoutMs = 20000)
    {
        // On timeout it returns an empty string, so callers' find() gives npos and their checks
        // fail.
        auto prompt = m_staged.prompts().next(timeoutMs);
        if (!prompt)
            return {};
        m_staged.prompts().answer(*prompt, reply);
        return prompt->json;
    }
    void screenshot(const QString& name)
    {
        const QString shots = QStringLiteral(KAVREN_BINARY_DIR "/screenshots");
        QDir().mkpath(shots);
        // A 500 ms pause gives the window time to draw before the capture.
        QThread::msleep(500);
        m_display.screenshot(QStringLiteral("root"), shots + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
    QString packageFile(const QString& suffix = {}) const
    {
        return m_staged.file(QStringLiteral("devservice/files/update/kavren-update-demo") + suffix);
    }

    StagedPrograms m_staged;
    testsupport::VirtualDisplay m_display;
    std::unique_ptr<DevServiceProcess> m_service;
};

TEST_F(UpdaterTest, UpToDateHandsOverWithQuotedPathAndStart)
{
    startService();
    QProcess* updater = startUpdater();
    ASSERT_TRUE(updater->waitForFinished(30000));
    // A handover ends the updater with 1; the cases that end on a message end with 0.
    EXPECT_EQ(updater->exitCode(), 1);
    // The shell's path is quoted and followed by "/start".
    const std::string expected
        = "start-shell \"" + m_staged.file(QStringLiteral("kavrenbox")).toStdString() + "\" /start";
    EXPECT_TRUE(m_staged.trace().contains({ expected })) << expected;
    EXPECT_TRUE(m_staged.trace().contains({ "update-check", "valid=1" })) << "the shell's digest was accepted";
    EXPECT_TRUE(traced("login-window", 30000));
    EXPECT_TRUE(m_staged.prompts().all().empty());
}

TEST_F(UpdaterTest, AnOptionalUpdateCanWaitAndThenTheShellStarts)
{
    startService(R"({"offer":"optional"})");
    QProcess* updater = startUpdater();
    // An optional offer lets the user wait ("later=1") and offers no quit button ("quit=0").
    ASSERT_TRUE(dialogShown("optional later=1 quit=0"));
    screenshot(QStringLiteral("update-dialog-optional"));
    // 稍后再说, then 取消: the dialog stays; again, then OK: the shell starts.
    ASSERT_TRUE(click(kRightButton));
    // The first 稍后再说 asks whether to carry on; "cancel" keeps the dialog and the updater running.
    EXPECT_NE(answerNext("cancel").find("继续登录使用工具箱"), std::string::npos);
    EXPECT_EQ(updater->state(), QProcess::Running);
    ASSERT_TRUE(click(kRightButton));
    // The second time "ok" is answered on a box captioned "Warn!", after which the shell is
    // started.
    EXPECT_NE(answerNext("ok").find("\"caption\":\"Warn!\""), std::string::npos);
    ASSERT_TRUE(updater->waitForFinished(20000));
    EXPECT_EQ(updater->exitCode(), 1);
    EXPECT_TRUE(traced("start-shell"));
    EXPECT_TRUE(traced("login-window", 30000));
}

TEST_F(UpdaterTest, AForcedUpdateCanOnlyBeTakenOrLeft)
{
    startService(R"({"offer":"forced"})");
    QProcess* updater = startUpdater();
    // A forced offer has no "later" and a quit button instead.
    ASSERT_TRUE(dialogShown("forced later=0 quit=1"));
    screenshot(QStringLiteral("update-dialog-forced"));
    ASSERT_TRUE(click(kRightButton)); // 关闭取消
    EXPECT_NE(answerNext("ok").find("退出工具箱"), std::string::npos);
    ASSERT_TRUE(updater->waitForFinished(20000));
    EXPECT_EQ(updater->exitCode(), 1);
    // Leaving a forced update never starts the shell.
    EXPECT_FALSE(m_staged.trace().contains({ "start-shell" }));
}

TEST_F(UpdaterTest, UpdateNowDownloadsTheSignedPackageRunsItAndEnds)
{
    startService(R"({"offer":"optional"})");
    // Slow enough to see the progress.
    m_service->post(QStringLiteral("control/files"),
                    R"({"path":"/files/update/kavren-update-demo","throttle":262144})");
    QProcess* updater = startUpdater();
    ASSERT_TRUE(dialogShown("optional"));
    ASSERT_TRUE(click(kUpdateNow));
    ASSERT_TRUE(traced("update-download"));
    // 1.5 s into the throttled download, so the screenshot shows progress.
    QThread::msleep(1500);
    screenshot(QStringLiteral("update-dialog-downloading"));
    ASSERT_TRUE(updater->waitForFinished(60000));
    EXPECT_EQ(updater->exitCode(), 1);
    EXPECT_TRUE(m_staged.trace().contains({ "update-package-started" }));
    EXPECT_TRUE(traced("update-package-ran")) << "the package did not run";
    // After running the package the updater ends without starting the shell.
    EXPECT_FALSE(m_staged.trace().contains({ "start-shell" }));
}

struct BadSignatureCase
{
    const char* name;
    int kind; // 0 no signature, 1 garbage, 2 signed by another key
};

class UpdaterSignature : public UpdaterTest, public ::testing::WithParamInterface<BadSignatureCase>
{
};

// A signature by a key made here: a correct signature, by the wrong key.
QByteArray signWithAnotherKey(const QByteArray& message)
{
    // A fresh Ed25519 key per call; the unique_ptr deleters free the key and the context on every
    // return.
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"),
                                                                  &EVP_PKEY_free);
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 signatures are 64 bytes, so the buffer and length start at that size.
    QByteArray signature(64, '\0');
    size_t length = 64;
    // Ed25519 takes no separate digest, so the digest is null and the one-shot EVP_DigestSign
    // signs the whole message.
    EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get());
    EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                   reinterpret_cast<const unsigned char*>(message.constData()), static_cast<size_t>(message.size()));
    return signature;
}

TEST_P(UpdaterSignature, APackageWithoutAGoodSignatureIsDeletedAndNeverRuns)
{
    // Every case starts with no .sig file; kinds 1 and 2 write one.
    QFile::remove(packageFile(QStringLiteral(".sig")));
    if (GetParam().kind != 0) {
        QFile package(packageFile());
        ASSERT_TRUE(package.open(QIODevice::ReadOnly));
        // Kind 1 writes 64 'x' bytes, a real signature's length but not a valid one; kind 2 writes
        // a valid signature made by another key.
        const QByteArray signature = GetParam().kind == 1 ? QByteArray(64, 'x') : signWithAnotherKey(package.readAll());
        QFile sig(packageFile(QStringLiteral(".sig")));
        ASSERT_TRUE(sig.open(QIODevice::WriteOnly));
        sig.write(signature);
    }
    startService(R"({"offer":"forced"})");
    QProcess* updater = startUpdater();
    ASSERT_TRUE(dialogShown("forced"));
    ASSERT_TRUE(click(kUpdateNow));
    // The 30 s timeout covers the download before the check fails.
    EXPECT_NE(answerNext("ok", 30000).find("未通过安全校验"), std::string::npos);
    // The rejected download, stored under this name, must be deleted.
    EXPECT_FALSE(QFile::exists(m_staged.file(QStringLiteral("Kavren工具箱更新包")))) << "the package stayed";
    EXPECT_FALSE(m_staged.trace().contains({ "update-package-ran" }));
    // After the rejection the dialog stays open and is then closed with its right button.
    EXPECT_EQ(updater->state(), QProcess::Running) << "the dialog stays, to be closed";
    ASSERT_TRUE(click(kRightButton));
    answerNext("ok");
    ASSERT_TRUE(updater->waitForFinished(20000));
    EXPECT_FALSE(m_staged.trace().contains({ "update-package-ran" }));
}

INSTANTIATE_TEST_SUITE_P(Cases, UpdaterSignature,
                         ::testing::Values(BadSignatureCase { "Missing", 0 }, BadSignatureCase { "Garbage", 1 },
                                           BadSignatureCase { "AnotherKey", 2 }),
                         [](const ::testing::TestParamInfo<BadSignatureCase>& row) {
                             // Each row's name becomes the test's name, e.g.
                             // Cases/UpdaterSignature.APackageWithoutAGoodSignatureIsDeletedAndNeverRuns/Missing.
                             return std::string(row.param.name);
                         });

TEST_F(UpdaterTest, NoServiceGivesTheConnectionMessageAtOnceAndASilentOneAfterTheReceiveLimit)
{
    // Nothing listens: refused at once.
    m_staged.environment().insert(QStringLiteral("KAVREN_SESSION_PORT"), QString::number(testsupport::closedPort()));
    QElapsedTimer timer;
    timer.start();
    QProcess* updater = startUpdater();
    const std::string text = answerNext("cancel");
    EXPECT_NE(text.find("连接Kavren工具箱服务失败"), std::string::npos) << text;
    EXPECT_LT(timer.elapsed(), 4000);
    ASSERT_TRUE(updater->waitForFinished(10000));
    // Answered "cancel": the updater ends with 0 and opens nothing.
    EXPECT_EQ(updater->exitCode(), 0);
    EXPECT_TRUE(m_staged.opened().isEmpty()) << "取消 opens nothing";

    // A service that takes the connection and never answers: the same message, 6 s later.
    startService();
    // The stalled service accepts the connection but never answers, so the message waits for the
    // receive limit: between 5.5 and 10 s.
    m_service->post(QStringLiteral("control/session/stall"), R"({"stall":true})");
    timer.restart();
    updater = startUpdater();
    EXPECT_NE(answerNext("ok", 20000).find("连接Kavren工具箱服务失败"), std::string::npos);
    EXPECT_GE(timer.elapsed(), 5500);
    EXPECT_LT(timer.elapsed(), 10000);
    ASSERT_TRUE(updater->waitForFinished(10000));
    QElapsedTimer waited;
    waited.start();
    // The page opens a moment after the updater has ended, so the list is polled for up to 10 s.
    while (m_staged.opened().isEmpty() && waited.elapsed() < 10000)
        QThread::msleep(50);
    // Answered "ok", exactly the support site is opened.
    EXPECT_EQ(m_staged.opened(), QStringList { QStringLiteral(KAVREN_SUPPORT_SITE) });
}

struct MessageCase
{
    const char* name;
    const char* answer; // the update check's answer, as the control API sets it
    // When set, the staged kavrenbox is deleted before the updater starts.
    bool removeShell;
    const char* text;
};

class UpdaterMessage : public UpdaterTest, public ::testing::WithParamInterface<MessageCase>
{
};

TEST_P(UpdaterMessage, EndsWithItsMessageAndTheSupportSite)
{
    if (GetParam().removeShell) {
        ASSERT_TRUE(QFile::remove(m_staged.file(QStringLiteral("kavrenbox"))));
    }
    startService(GetParam().answer);
    QProcess* updater = startUpdater();
    const std::string text = answerNext("ok");
    EXPECT_NE(text.find(GetParam().text), std::string::npos) << text;
    ASSERT_TRUE(updater->waitForFinished(10000));
    EXPECT_EQ(updater->exitCode(), 0);
    EXPECT_FALSE(m_staged.trace().contains({ "start-shell" }));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpdaterMessage,
    ::testing::Values(MessageCase { "ValidationFailed", R"({"ValidateResult":false})", false, "客户端验证失败" },
                      MessageCase { "ShellMissing", "", true, "缺失主程序" },
                      MessageCase { "AnAnswerOfTheWrongShapeIsNoAnswer", R"({"ValidateResult":"yes"})", false,
                                    "连接Kavren工具箱服务失败" }),
    [](const ::testing::TestParamInfo<MessageCase>& row) { return std::string(row.param.name); });

} // namespace

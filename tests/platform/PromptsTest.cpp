/*
 * Tests Prompts: that an installed answerer closes a message box with the chosen button, and that
 * answering through a local socket leaves no open descriptors. PromptsAnswer installs an answerer
 * that records the PromptInfo it gets and returns the row's answer. It then checks messageBox's
 * result and the recorded kind, caption and lines. PromptsSocket points KAVREN_PROMPT_SOCKET at a
 * QLocalServer that replies "ok" to each line and compares descriptor counts across 100 prompts.
 */
#include "platform/gui/Prompts.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

#include <gtest/gtest.h>

namespace {

struct AnswerCase
{
    const char* name;
    platform::Prompts::Buttons buttons;
    const char* answer;
    const char* expected;
};

class PromptsAnswer : public ::testing::TestWithParam<AnswerCase>
{
protected:
    // Clearing the answerer keeps it from reaching later tests.
    void TearDown() override { platform::Prompts::setAnswerer({}); }
};

TEST_P(PromptsAnswer, AnswerClosesTheBoxWithThatButton)
{
    const AnswerCase& c = GetParam();
    platform::PromptInfo seen;
    platform::Prompts::setAnswerer([&](const platform::PromptInfo& info) {
        seen = info;
        return QString::fromUtf8(c.answer);
    });
    const QString result
        = platform::Prompts::messageBox(nullptr, QStringLiteral("提示"), QStringLiteral("工具箱已经运行"), c.buttons);
    EXPECT_EQ(result.toStdString(), c.expected);
    EXPECT_EQ(seen.kind, QStringLiteral("QMessageBox"));
    EXPECT_EQ(seen.caption, QStringLiteral("提示"));
    EXPECT_EQ(seen.lines, QStringList { QStringLiteral("工具箱已经运行") });
}

// An answer matching no button, "bogus", gives the escape button, which is cancel for OkCancel.
INSTANTIATE_TEST_SUITE_P(
    Table, PromptsAnswer,
    ::testing::Values(AnswerCase { "okBoxOk", platform::Prompts::Buttons::Ok, "ok", "ok" },
                      AnswerCase { "okCancelOk", platform::Prompts::Buttons::OkCancel, "ok", "ok" },
                      AnswerCase { "okCancelCancel", platform::Prompts::Buttons::OkCancel, "cancel", "cancel" },
                      AnswerCase { "unknownAnswerIsEscape", platform::Prompts::Buttons::OkCancel, "bogus", "cancel" }),
    [](const ::testing::TestParamInfo<AnswerCase>& row) { return std::string(row.param.name); });

int openFiles()
{
    // Each entry in /proc/self/fd is an open descriptor; QDir::System keeps links to sockets and
    // pipes, which do not resolve to files.
    return static_cast<int>(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::System).size());
}

TEST(PromptsSocket, AnsweringARealProgramsPromptsLeavesNoSocketBehind)
{
    // What a test of a real program does: answer every prompt through the local socket.
    QLocalServer server;
    const QString name = QStringLiteral("kavren-prompt-test-%1").arg(QCoreApplication::applicationPid());
    // Clears a stale socket left under the same name by an earlier run.
    QLocalServer::removeServer(name);
    ASSERT_TRUE(server.listen(name));
    QObject::connect(&server, &QLocalServer::newConnection, [&] {
        while (QLocalSocket* s = server.nextPendingConnection()) {
            // Replies only once a whole line has arrived; each socket deletes itself when it
            // disconnects.
            QObject::connect(s, &QLocalSocket::readyRead, s, [s] {
                if (s->canReadLine()) {
                    s->readLine();
                    s->write("ok\n");
                }
            });
            QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        }
    });
    qputenv("KAVREN_PROMPT_SOCKET", name.toUtf8());

    // One dialog shown again and again, as the main window's notices are.
    QDialog reused;
    const auto showOnce = [&] {
        platform::PromptInfo info;
        info.kind = QStringLiteral("QDialog");
        info.answers = QStringList { QStringLiteral("ok") };
        platform::Prompts::exec(reused, info, [&](const QString&) { reused.accept(); });
    };
    // The first prompt runs before counting, so descriptors it opens once are not counted as
    // leaks.
    showOnce();
    const int before = openFiles();
    for (int i = 0; i < 100; ++i)
        showOnce();
    QCoreApplication::processEvents();
    qunsetenv("KAVREN_PROMPT_SOCKET");
    // Allows two extra descriptors of slack after 100 answered prompts.
    EXPECT_LE(openFiles(), before + 2) << "each answered prompt must close its socket";
}

} // namespace

// The reminders and the autostart suggestion on a clock the tests move.
#include "shell/AutostartSuggestion.h"
#include "shell/Reminders.h"
#include "shell/TrayIcon.h"
#include "tests/support/FakeClock.h"
#include "tests/support/MemoryAutostart.h"
#include "tests/support/Printers.h"

#include "platform/DesktopNotifications.h"
#include "platform/TrayAvailability.h"
#include "platform/linux/XdgAutostart.h"
#include "tests/support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using testsupport::FakeClock;

// The date is fixed, so only the time of day matters to the reminders.
QDateTime at(int h, int m, int s)
{
    return QDateTime(QDate(2026, 12, 1), QTime(h, m, s));
}

// Fixture: Reminders on a fake clock, with a setting reader that counts its reads and returns
// m_tipCheck, and a sink that collects the texts shown.
class RemindersTest : public ::testing::Test
{
protected:
    RemindersTest()
        : m_reminders(
            m_clock,
            [this] {
                ++m_settingReads;
                return m_tipCheck;
            },
            [this](const QString& t) { m_shown.append(t); })
    {
    }
    // These members come before m_reminders, whose constructor uses them, so they are built first.
    FakeClock m_clock;
    bool m_tipCheck = true;
    int m_settingReads = 0;
    QStringList m_shown;
    shell::Reminders m_reminders;
};

TEST_F(RemindersTest, EachTimeOfDayAtSecondZeroWithTipCheckOn)
{
    // Starts two seconds before 08:30:00; advancing 5000 ms passes second 0 of that minute exactly
    // once.
    m_clock.setNow(at(8, 29, 58));
    m_reminders.start();
    m_clock.advance(5000); // 08:29:59 … 08:30:03
    ASSERT_EQ(m_shown.size(), 1);
    // One read proves the setting is consulted only at a reminder's second, not on every tick.
    EXPECT_EQ(m_settingReads, 1) << "the setting (a file) is read at a reminder's second only";
    EXPECT_EQ(m_shown.first(), QStringLiteral("美好心情从微笑开始~亲，带着微笑开始工作吧！"));
    // textFor maps a time of day to its text; 11:45:00 and 18:00:00 have one, 12:30:00 has none.
    EXPECT_EQ(shell::Reminders::textFor(QTime(11, 45, 0)),
              QStringLiteral("亲~上午收获不少吧！看下时间，哈哈，是不是想到美味午餐流口水了~"));
    EXPECT_EQ(shell::Reminders::textFor(QTime(18, 0, 0)),
              QStringLiteral("亲 忙碌一整天了吧~ 家人喊你回家吃晚饭了哦~~"));
}

TEST_F(RemindersTest, NoneAtSecondOneNoneWithTipCheckOffAndNoCatchUp)
{
    // Ticks are fed directly; only second 0 of a reminder minute counts.
    m_reminders.tick(at(8, 30, 1));
    EXPECT_TRUE(m_shown.isEmpty()) << "second 1 is not the time";
    m_tipCheck = false;
    m_reminders.tick(at(8, 30, 0));
    EXPECT_TRUE(m_shown.isEmpty()) << "reminders off";
    m_tipCheck = true;
    // The thread was busy over second 0: the next tick comes at second 1, and nothing follows.
    m_reminders.tick(at(11, 44, 59));
    m_reminders.tick(at(11, 45, 1));
    m_reminders.tick(at(11, 45, 2));
    EXPECT_TRUE(m_shown.isEmpty());
    EXPECT_TRUE(shell::Reminders::textFor(QTime(12, 30, 0)).isEmpty());
}

// One case: whether the entry can be written, what it holds, the user's answer, and whether a
// question and a write are expected.
struct SuggestionRow
{
    const char* name;
    bool writable;
    const char* stored; // nullptr: no entry
    bool answer;
    bool asked;
    bool written;
};

KAVREN_PRINT_ROW(SuggestionRow)

class Suggestion : public ::testing::TestWithParam<SuggestionRow>
{
};

const QString kCommand = QStringLiteral("\"/opt/kavren/kavrenup\" /start");

TEST_P(Suggestion, AskedWhenTheEntryIsMissingOrDiffers)
{
    const SuggestionRow& row = GetParam();
    FakeClock clock;
    testsupport::MemoryAutostart entry;
    entry.writable = row.writable;
    // A null row value leaves a null string, which the tests treat as no entry.
    entry.stored = row.stored ? QString::fromUtf8(row.stored) : QString();
    QStringList asked;
    int accountsUpdated = 0;
    shell::AutostartSuggestion suggestion(
        clock, entry, kCommand,
        [&](const QString& q) {
            asked.append(q);
            return row.answer;
        },
        [&] { ++accountsUpdated; });
    suggestion.start();
    // The question must come exactly 200 ms after start: not at 199 ms, and at 200 ms when the
    // case asks.
    clock.advance(199);
    EXPECT_TRUE(asked.isEmpty()) << "200 ms after start";
    clock.advance(1);
    EXPECT_EQ(!asked.isEmpty(), row.asked);
    if (row.asked) {
        EXPECT_EQ(
            asked.first(),
            QStringLiteral("强烈建议您将Kavren工具箱设置为开机启动，可以第一时间接收Kavren最新的淘宝营销干货哦！"));
    }
    // The entry write and the account update both happen only after agreement.
    EXPECT_EQ(entry.writes > 0, row.written);
    EXPECT_EQ(accountsUpdated > 0, row.written) << "both account flags follow an agreement";
    if (row.written) {
        EXPECT_EQ(entry.stored, kCommand);
    }
    // Ten more seconds must bring no second question.
    clock.advance(10000);
    EXPECT_LE(asked.size(), 1) << "once per start";
}

// A missing or different entry is asked about, including the right path without quotes; an equal
// entry is not, and neither is one that cannot be written, even when it is missing.
INSTANTIATE_TEST_SUITE_P(
    Table, Suggestion,
    ::testing::Values(SuggestionRow { "MissingAgreed", true, nullptr, true, true, true },
                      SuggestionRow { "MissingDeclined", true, nullptr, false, true, false },
                      SuggestionRow { "ElsewhereAgreed", true, "\"/home/old/kavrenup\" /start", true, true, true },
                      SuggestionRow { "RightPathWithoutQuotes", true, "/opt/kavren/kavrenup /start", true, true, true },
                      SuggestionRow { "AlreadyEqual", true, "\"/opt/kavren/kavrenup\" /start", true, false, false },
                      SuggestionRow { "CannotBeWritten", false, nullptr, true, false, false }),
    [](const ::testing::TestParamInfo<SuggestionRow>& row) { return std::string(row.param.name); });

TEST(AutostartCommand, QuotesThePathAndEscapesWhatTheDesktopReserves)
{
    // Wraps the path in quotes, backslash-escapes " and $, and when the path holds % it doubles
    // each % and puts env in front.
    EXPECT_EQ(shell::AutostartSuggestion::commandFor(QStringLiteral("/opt/kavren/kavrenup")),
              QStringLiteral("\"/opt/kavren/kavrenup\" /start"));
    EXPECT_EQ(shell::AutostartSuggestion::commandFor(QStringLiteral("/home/a \"b\"/$x/kavrenup")),
              QStringLiteral("\"/home/a \\\"b\\\"/\\$x/kavrenup\" /start"));
    EXPECT_EQ(shell::AutostartSuggestion::commandFor(QStringLiteral("/home/100%/kavrenup")),
              QStringLiteral("env \"/home/100%%/kavrenup\" /start"));
}

// The desktop's own reader of entries (GLib's, through gio) starts the updater from a folder
// whose name holds everything a shell or the entry syntax treats specially.
TEST(AutostartCommand, TheDesktopStartsTheUpdaterFromAnAwkwardFolder)
{
    // Skips when gio is not on PATH.
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (gio.isEmpty())
        GTEST_SKIP() << "gio (libglib2.0-bin) is not installed";
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // The folder name holds spaces, quotes, backticks, $, a semicolon, a pipe, an ampersand, a
    // percent sign and a backslash.
    const QString folder = root.path() + QStringLiteral("/卖家 \"a\" `b` $c 'd';e|f&g%h\\i");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString updater = folder + QStringLiteral("/kavrenup");
    QFile script(updater);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script writes $0 and each argument, one per line, to the file named by
    // KAVREN_TEST_MARKER.
    script.write("#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"$KAVREN_TEST_MARKER\"\n");
    script.close();
    // Owner read, write and execute, so the desktop can run it.
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // The entry goes under a config folder in the temporary root, away from the user's own
    // autostart folder.
    platform::XdgAutostart entry(QStringLiteral("kavrenbox.desktop"), QStringLiteral("Kavren工具箱"),
                                 root.path() + QStringLiteral("/config"));
    const QString command = shell::AutostartSuggestion::commandFor(updater);
    ASSERT_TRUE(entry.setCommand(command));
    // Reading the entry back must give the same command string.
    EXPECT_EQ(entry.command(), command);

    const QString marker = root.path() + QStringLiteral("/marker");
    QProcess launch;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KAVREN_TEST_MARKER"), marker);
    launch.setProcessEnvironment(env);
    // gio parses the entry itself, so this checks the command as the desktop unescapes it.
    launch.start(gio, { QStringLiteral("launch"), entry.path() });
    ASSERT_TRUE(launch.waitForFinished(10000));
    EXPECT_EQ(launch.exitCode(), 0) << launch.readAllStandardError().toStdString();
    // The launch can return before the script has written; this waits up to 5 s for content.
    ASSERT_TRUE(testsupport::waitUntil([&] { return QFileInfo(marker).size() > 0; }, 5000));
    QFile started(marker);
    ASSERT_TRUE(started.open(QIODevice::ReadOnly));
    // The exact path must arrive as $0, with /start as the only argument.
    EXPECT_EQ(QString::fromUtf8(started.readAll()), updater + QStringLiteral("\n/start\n"));
}

// Without a tray, the balloons reach the user through the desktop's notifications.
TEST(TrayIcon, WithoutATrayBalloonsGoToTheDesktopsNotifications)
{
    class Recorder : public platform::DesktopNotifications
    {
    public:
        QStringList shown;
        // Records each notification as application|title|text|timeout and reports success.
        bool notify(const QString& application, const QString& title, const QString& text, int timeoutMs) override
        {
            shown.append(QStringLiteral("%1|%2|%3|%4").arg(application, title, text).arg(timeoutMs));
            return true;
        }
    };
    // With no tray, the icon stays invisible, and both the text from add and the balloon go to
    // notifications with an 8000 ms timeout.
    platform::NoTray tray;
    Recorder notifications;
    FakeClock clock;
    shell::TrayIcon icon(tray, notifications, clock);
    icon.add(QStringLiteral("第一"));
    icon.showBalloon(QStringLiteral("第二"));
    EXPECT_FALSE(icon.visible());
    EXPECT_EQ(notifications.shown,
              (QStringList { QStringLiteral("Kavren工具箱|Kavren工具箱提醒|第一|8000"),
                             QStringLiteral("Kavren工具箱|Kavren工具箱提醒|第二|8000") }));
}

} // namespace

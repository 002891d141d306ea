// The settings window's save: the autostart entry, "UserInfo.ini" and "UserInfo.json".
#include "account/SavedAccountStore.h"
#include "account/UserSettings.h"
#include "browser/BrowserRuntime.h"
#include "browser/ScriptCommandHandlers.h"
#include "shell/CSystemSetWnd.h"
#include "tests/support/MemoryAutostart.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The exact autostart command the window is built with; tests compare the stored entry against it
// string for string, so the same path without quotes does not match.
const QString kCommand = QStringLiteral("\"/opt/kavren/kavrenup\" /start");

// Fixture: a settings window over a temporary data folder that holds a two-account
// "UserInfo.json", with an in-memory autostart entry that the tests can preset and inspect.
class SettingsWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The first account is the one the window's user callback names; the second keeps
        // auto-login, keep-password and a password so the tests can check that a save leaves it as
        // it was.
        QFile accounts(m_dir.filePath(QStringLiteral("UserInfo.json")));
        ASSERT_TRUE(accounts.open(QIODevice::WriteOnly));
        accounts.write(
            "{\"userinfolist\":[{\"LoginTime\":\"20261201090000\",\"UserImgUrl\":\"\",\"account\":\"13800000001\","
            "\"isAutoLogin\":\"0\",\"isKeepPwd\":\"0\",\"password\":\"\"},{\"LoginTime\":\"20261101090000\","
            "\"UserImgUrl\":\"\",\"account\":\"13800000002\",\"isAutoLogin\":\"1\",\"isKeepPwd\":\"1\","
            "\"password\":\"kavren456\"}]}\n");
        accounts.close();
        // Besides the runtime, autostart store, command and data folder, the window gets a
        // callback that returns the logged-in user and password; a save writes that password when
        // it forces keep-password.
        m_window = std::make_unique<shell::CSystemSetWnd>(
            m_runtime, m_autostart, kCommand, m_dir.path(), nullptr,
            [] {
                return shell::CSystemSetWnd::User { QStringLiteral("13800000001"), QStringLiteral("kavren123") };
            },
            1.0);
        // Reads the autostart and auto-login state once, so every test starts from what the entry
        // and the file hold at construction.
        m_window->readSwitches();
    }

    // Loads the file from disk on each call, so checks see what saveSettings wrote and not state
    // held in memory.
    QList<account::SavedAccount> saved() const
    {
        account::SavedAccountStore store(m_dir.filePath(QStringLiteral("UserInfo.json")));
        store.load();
        return store.accounts();
    }
    // A fresh settings object on each call, for the same reason.
    account::UserSettings settings() const { return account::UserSettings(m_dir.path()); }

    // Declared before m_runtime, which uses its path; members are built in declaration order, so
    // this order is needed.
    QTemporaryDir m_dir;
    browser::ScriptCommandHandlers m_handlers;
    browser::BrowserRuntime m_runtime { m_dir.filePath(QStringLiteral("cache")), m_handlers, nullptr, 1.0 };
    testsupport::MemoryAutostart m_autostart;
    std::unique_ptr<shell::CSystemSetWnd> m_window;
};

TEST_F(SettingsWindow, AutostartOnForcesAutoLoginAndTheKeptPassword)
{
    // Autostart "1" with auto-login "0": autostart overrides the auto-login choice, setting both
    // flags to "1" and storing the user's password, while the third and fourth arguments come back
    // as tipCheck and cancelRemind.
    m_window->saveSettings(QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("1"));
    EXPECT_EQ(m_autostart.stored, kCommand);
    EXPECT_TRUE(settings().tipCheck());
    EXPECT_TRUE(settings().cancelRemind());
    const auto accounts = saved();
    ASSERT_EQ(accounts.size(), 2);
    EXPECT_EQ(accounts.at(0).account, QStringLiteral("13800000001"));
    EXPECT_EQ(accounts.at(0).isAutoLogin, QStringLiteral("1"));
    EXPECT_EQ(accounts.at(0).isKeepPwd, QStringLiteral("1"));
    EXPECT_EQ(accounts.at(0).password, QStringLiteral("kavren123"));
    EXPECT_EQ(accounts.at(1).password, QStringLiteral("kavren456")) << "other accounts as they were";
}

TEST_F(SettingsWindow, AutostartOffAndAutoLoginOnChangeOnlyTheFlag)
{
    // Presets the exact command, then reads the switches again, because SetUp read them before the
    // entry existed.
    m_autostart.stored = kCommand;
    m_window->readSwitches();
    EXPECT_EQ(m_window->autostartText(), QStringLiteral("1"));
    EXPECT_EQ(m_window->autoLoginText(), QStringLiteral("0")) << "the newest account's flag";
    // With autostart off, only the auto-login flag follows the choice; keep-password stays "0" and
    // the empty password stays empty.
    m_window->saveSettings(QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0"));
    EXPECT_TRUE(m_autostart.stored.isNull()) << "turning autostart off removes the entry";
    EXPECT_FALSE(settings().tipCheck());
    const auto accounts = saved();
    EXPECT_EQ(accounts.at(0).isAutoLogin, QStringLiteral("1"));
    EXPECT_EQ(accounts.at(0).isKeepPwd, QStringLiteral("0"));
    EXPECT_EQ(accounts.at(0).password, QString());
}

TEST_F(SettingsWindow, AnEntryThatCannotBeWrittenStaysOffSilently)
{
    // The store now refuses writes, so the request for autostart cannot be stored, and no error is
    // reported.
    m_autostart.writable = false;
    m_window->saveSettings(QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"));
    EXPECT_TRUE(m_autostart.stored.isNull());
    EXPECT_FALSE(m_window->isAutostartOn());
    // The account flags follow the choice all the same.
    EXPECT_EQ(saved().at(0).isAutoLogin, QStringLiteral("1"));
}

TEST_F(SettingsWindow, ASaveThatCannotWriteItsFilesSaysSo)
{
    // The first save returns true while the folder exists; once the folder is removed, the same
    // kind of save has to return false.
    EXPECT_TRUE(
        m_window->saveSettings(QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1")));
    // The data folder gone stands for a disk that takes nothing more.
    ASSERT_TRUE(m_dir.remove());
    EXPECT_FALSE(
        m_window->saveSettings(QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("1")));
}

TEST_F(SettingsWindow, OnlyTheExactCommandCountsAsOn)
{
    // The right path without quotes is not the exact command, so autostart reads as off.
    m_autostart.stored = QStringLiteral("/opt/kavren/kavrenup /start");
    EXPECT_FALSE(m_window->isAutostartOn());
    // Turning autostart on replaces the near-match with kCommand.
    m_window->setAutostart(true);
    EXPECT_EQ(m_autostart.stored, kCommand) << "turning it on rewrites the entry";
    EXPECT_TRUE(m_window->isAutostartOn());
}

} // namespace

// The desktop's autostart entry: what is stored is what is read back, exactly.
#include "platform/linux/XdgAutostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using platform::XdgAutostart;

// Each test gets a fresh temporary folder standing in for the config home, and the entry under
// test is kavrenbox.desktop beneath it.
class Autostart : public ::testing::Test
{
protected:
    QTemporaryDir m_config;
    // m_entry is declared after m_config, so the temporary folder already exists when the entry is
    // built from its path; swapping the two members would hand the entry the path of an
    // unconstructed QTemporaryDir.
    XdgAutostart m_entry { QStringLiteral("kavrenbox.desktop"), QStringLiteral("Kavren工具箱"), m_config.path() };
};

TEST_F(Autostart, AMissingEntryHasNoCommand)
{
    EXPECT_TRUE(m_entry.isWritable());
    // An absent entry reads back as a null command, not merely an empty one, and remove still
    // reports success when there is nothing to remove.
    EXPECT_TRUE(m_entry.command().isNull());
    EXPECT_TRUE(m_entry.remove());
}

TEST_F(Autostart, TheCommandComesBackExactly)
{
    // The second command carries non-ASCII text, a space and a backslash, all of which must
    // survive the write and read round trip unchanged.
    for (const QString& command :
         { QStringLiteral("\"/opt/kavren/kavrenup\" /start"), QStringLiteral("\"/home/卖家 a\\b/kavrenup\" /start") }) {
        ASSERT_TRUE(m_entry.setCommand(command));
        EXPECT_EQ(m_entry.command(), command);
    }
    EXPECT_EQ(m_entry.path(), m_config.path() + QStringLiteral("/autostart/kavrenbox.desktop"));
    QFile file(m_entry.path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.startsWith(QLatin1String("[Desktop Entry]\n"))) << text.toStdString();
    // On disk the backslash is doubled, so one backslash in the path becomes two in the Exec line,
    // yet command() gives back the single one.
    EXPECT_TRUE(text.contains(QStringLiteral("Exec=\"/home/卖家 a\\\\b/kavrenup\" /start\n"))) << text.toStdString();
}

TEST_F(Autostart, OffRemovesTheEntry)
{
    ASSERT_TRUE(m_entry.setCommand(QStringLiteral("\"/opt/kavren/kavrenup\" /start")));
    EXPECT_TRUE(m_entry.remove());
    EXPECT_FALSE(QFileInfo::exists(m_entry.path()));
    EXPECT_TRUE(m_entry.command().isNull());
}

TEST_F(Autostart, AnEntryWrittenByHandIsReadAsItStands)
{
    ASSERT_TRUE(QDir(m_config.path()).mkpath(QStringLiteral("autostart")));
    QFile file(m_entry.path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The Exec line in another group comes first and must be skipped, and the spaces around the
    // equals sign in the right group must be tolerated.
    file.write("[Other]\nExec=nothing\n[Desktop Entry]\nName=x\nExec = /opt/kavren/kavrenup /start\n");
    file.close();
    // The right path without the quotes is a different command.
    EXPECT_EQ(m_entry.command(), QStringLiteral("/opt/kavren/kavrenup /start"));
}

TEST(AutostartFolder, AFolderThatCannotBeCreatedIsNotWritable)
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The config folder given is an ordinary file, so the autostart folder beneath it can never be
    // created.
    XdgAutostart entry(QStringLiteral("kavrenbox.desktop"), QStringLiteral("x"), blocker.fileName());
    EXPECT_FALSE(entry.isWritable());
    EXPECT_FALSE(entry.setCommand(QStringLiteral("\"/opt/kavren/kavrenup\" /start")));
    EXPECT_TRUE(entry.command().isNull());
}

} // namespace

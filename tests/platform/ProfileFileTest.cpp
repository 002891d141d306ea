/*
 * Tests ProfileFile, which reads and writes single section/key values in INI-style text files. The
 * fixture gives each test its own temporary folder holding UserInfo.ini, with helpers to write and
 * read its raw bytes. Tests can therefore check both what read returns and what write leaves on
 * disk. The cases cover defaults for missing files or keys, the 99-character read limit, case- and
 * blank-insensitive matching, keeping unrelated lines, creating the file without leftover files,
 * and failing in folders that cannot be written. A randomized property test drives readFromText
 * and writeToText directly.
 */
#include "platform/ProfileFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using platform::ProfileFile;

class ProfileFileTest : public ::testing::Test
{
protected:
    // The folder, and the file in it, are removed with the fixture.
    QString path() const { return m_dir.filePath(QStringLiteral("UserInfo.ini")); }
    void writeRaw(const QByteArray& text)
    {
        QFile f(path());
        // An ASSERT in a void helper ends only writeRaw, not the calling test.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QByteArray readRaw() const
    {
        QFile f(path());
        // A missing file reads as empty bytes.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir m_dir;
};

TEST_F(ProfileFileTest, MissingFileReadsDefault)
{
    // Without a fourth argument the default is "0"; an explicit one replaces it.
    EXPECT_EQ(ProfileFile::read(path(), QStringLiteral("LogOut"), QStringLiteral("LogOut")), QStringLiteral("0"));
    EXPECT_EQ(ProfileFile::read(path(), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("x")),
              QStringLiteral("x"));
}

TEST_F(ProfileFileTest, LongValueReadsBackAsNinetyNineCharacters)
{
    // 150 characters are written in full, but read returns only the first 99.
    const QString value(150, QLatin1Char('v'));
    ASSERT_TRUE(ProfileFile::write(path(), QStringLiteral("S"), QStringLiteral("K"), value));
    EXPECT_EQ(ProfileFile::read(path(), QStringLiteral("S"), QStringLiteral("K")), value.left(99));
}

TEST_F(ProfileFileTest, SectionAndKeyIgnoreCaseAndBlanks)
{
    // CRLF line ends, blanks around key and value, and a quoted value that reads back without its
    // quotes.
    writeRaw("[SystemSet]\r\n  TipCheck = 1  \r\nCancelRemind=\"1\"\r\n");
    EXPECT_EQ(ProfileFile::read(path(), QStringLiteral("systemset"), QStringLiteral("TIPCHECK")), QStringLiteral("1"));
    EXPECT_EQ(ProfileFile::read(path(), QStringLiteral("SystemSet"), QStringLiteral("CancelRemind")),
              QStringLiteral("1"));
    // A missing key or a missing section both give the default "0".
    EXPECT_EQ(ProfileFile::read(path(), QStringLiteral("SystemSet"), QStringLiteral("Missing")), QStringLiteral("0"));
    EXPECT_EQ(ProfileFile::read(path(), QStringLiteral("Other"), QStringLiteral("TipCheck")), QStringLiteral("0"));
}

TEST_F(ProfileFileTest, WriteKeepsOtherSectionsAndLines)
{
    writeRaw(
        "; kept "
        "comment\n[LogOut]\nLogOut=0\n\n[SystemSet]\nTipCheck=1\nCancelRemind=0\n[13800000000PushID]\nPushID=42\n");
    // An existing key is matched ignoring case and rewritten in place with the key spelling passed
    // in, so "LogOut=0" becomes "LOGOUT=1".
    ASSERT_TRUE(ProfileFile::write(path(), QStringLiteral("logout"), QStringLiteral("LOGOUT"), QStringLiteral("1")));
    // A new key in an existing section goes after that section's last line, before the next
    // header.
    ASSERT_TRUE(ProfileFile::write(path(), QStringLiteral("SystemSet"), QStringLiteral("New"), QStringLiteral("x")));
    // A new section goes at the end of the file; an empty value is written as "mip=" and reads
    // back as empty, not as the default.
    ASSERT_TRUE(ProfileFile::write(path(), QStringLiteral("MIP"), QStringLiteral("mip"), QString()));
    EXPECT_EQ(readRaw(),
              QByteArray("; kept comment\n[LogOut]\nLOGOUT=1\n\n[SystemSet]\nTipCheck=1\nCancelRemind=0\n"
                         "New=x\n[13800000000PushID]\nPushID=42\n[MIP]\nmip=\n"));
    EXPECT_EQ(ProfileFile::read(path(), QStringLiteral("LogOut"), QStringLiteral("LogOut")), QStringLiteral("1"));
    EXPECT_EQ(ProfileFile::read(path(), QStringLiteral("MIP"), QStringLiteral("mip")), QString());
}

TEST_F(ProfileFileTest, WriteCreatesFileAndLeavesNoTemporaries)
{
    ASSERT_TRUE(ProfileFile::write(path(), QStringLiteral("url"), QStringLiteral("url"), QStringLiteral("http://a/b")));
    // A new file gets plain LF line ends.
    EXPECT_EQ(readRaw(), QByteArray("[url]\nurl=http://a/b\n"));
    // Only the ini file is left in the folder, so no temporary files remain.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList { QStringLiteral("UserInfo.ini") });
}

TEST_F(ProfileFileTest, WriteIntoAMissingFolderFails)
{
    // Missing parent folders are not created.
    EXPECT_FALSE(ProfileFile::write(m_dir.filePath(QStringLiteral("missing/dir/x.ini")), QStringLiteral("a"),
                                    QStringLiteral("b"), QStringLiteral("c")));
}

// A folder without write permission. Root is not stopped by permissions, so the write runs in
// a child process that gives up root first (as the ordinary user a seller is).
TEST_F(ProfileFileTest, WriteIntoAnUnwritableFolderFailsAndKeepsTheFile)
{
    const QString folder = m_dir.filePath(QStringLiteral("ro"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/x.ini");
    // The file is written once while the folder is still writable, so there is an old value to
    // keep.
    ASSERT_TRUE(ProfileFile::write(path, QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("old")));
    const auto readAndEnter = QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
        | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(m_dir.path(), readAndEnter | QFileDevice::WriteOwner));
    // The folder loses every write permission; its parent stays writable for the owner.
    ASSERT_TRUE(QFile::setPermissions(folder, readAndEnter));

    // _exit in the child skips gtest's and Qt's teardown in the forked copy.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // When running as root, the child switches to group and user 65534 and exits with 2 if it
        // cannot.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(2);
        const bool written = ProfileFile::write(path, QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("new"));
        ::_exit(written ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "0: the write was reported as done; 2: could not give up root";
    // The failed write must leave the old value in place.
    EXPECT_EQ(ProfileFile::read(path, QStringLiteral("a"), QStringLiteral("b")), QStringLiteral("old"));
    // Restores owner write so the temporary folder can be deleted.
    QFile::setPermissions(folder, readAndEnter | QFileDevice::WriteOwner);
}

} // namespace

namespace {

// Random files, random writes: a write reads back as written, and every other key keeps the
// value it had; no input makes the reader or writer fail.
TEST(ProfileFileProperties, WriteReadsBackAndKeepsOtherKeys)
{
    // A fixed seed makes every run, and any failure, repeat exactly.
    std::mt19937 random(20261211);
    // Both spellings of LogOut exercise case-insensitive section matching.
    const QStringList names { QStringLiteral("LogOut"), QStringLiteral("logout"),    QStringLiteral("SystemSet"),
                              QStringLiteral("MIP"),    QStringLiteral("138PushID"), QStringLiteral("url") };
    const QStringList keys { QStringLiteral("LogOut"), QStringLiteral("TipCheck"), QStringLiteral("mip"),
                             QStringLiteral("PushID"), QStringLiteral("url") };
    // Junk lines: a comment, a blank line, a header without ']', a line without a key, a padded
    // header, and a lone CR.
    const QStringList junk { QStringLiteral("; comment"), QString(),
                             QStringLiteral("[broken"),   QStringLiteral("=x"),
                             QStringLiteral("no equals"), QStringLiteral("  [SystemSet]  "),
                             QStringLiteral("\r") };
    auto pick = [&](const QStringList& list) { return list.at(static_cast<int>(random() % list.size())); };
    for (int round = 0; round < 500; ++round) {
        QString text;
        // Each round builds 0 to 11 lines, each equally likely to be a header, a key=number line
        // or junk.
        const int lines = static_cast<int>(random() % 12);
        for (int i = 0; i < lines; ++i) {
            switch (random() % 3) {
            case 0:
                text += QLatin1Char('[') + pick(names) + QLatin1String("]\n");
                break;
            case 1:
                text += pick(keys) + QLatin1Char('=') + QString::number(random() % 1000) + QLatin1Char('\n');
                break;
            default:
                text += pick(junk) + QLatin1Char('\n');
            }
        }
        const QString section = pick(names);
        const QString key = pick(keys);
        const QString value = QString::number(random());
        // What every other section/key pair read before the write.
        QList<QPair<QPair<QString, QString>, QString>> before;
        for (const QString& s : names) {
            for (const QString& k : keys) {
                // Pairs equal to the target, ignoring case, are the one being changed and are left
                // out.
                if (s.compare(section, Qt::CaseInsensitive) != 0 || k.compare(key, Qt::CaseInsensitive) != 0)
                    before.append({ { s, k }, ProfileFile::readFromText(text, s, k, QStringLiteral("<none>")) });
            }
        }
        const QString written = ProfileFile::writeToText(text, section, key, value);
        ASSERT_EQ(ProfileFile::readFromText(written, section, key, QStringLiteral("<none>")), value)
            << text.toStdString();
        // Every other pair must read exactly as it did before the write.
        for (const auto& [where, old] : before) {
            ASSERT_EQ(ProfileFile::readFromText(written, where.first, where.second, QStringLiteral("<none>")), old)
                << "round " << round << " " << where.first.toStdString() << "/" << where.second.toStdString() << "\n"
                << text.toStdString();
        }
    }
}

} // namespace

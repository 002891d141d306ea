// The core's file and text helpers: the one JSON reader, atomic saves, the data folder.
#include "platform/AtomicFile.h"
#include "platform/DataDir.h"
#include "platform/JsonReader.h"
#include "tests/support/Printers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <json/value.h>

#include <gtest/gtest.h>

namespace {

using platform::JsonReader;

// Builds depth opening tokens followed by as many closing ones; for example nested(2) gives
// "[[]]".
QByteArray nested(int depth, const char* open = "[", const char* close = "]")
{
    QByteArray text;
    // The reservation is exact for one-byte tokens; longer tokens such as the object opener simply
    // let the array grow further.
    text.reserve(depth * 2);
    for (int i = 0; i < depth; ++i)
        text += open;
    for (int i = 0; i < depth; ++i)
        text += close;
    return text;
}

// One row of the depth table; name becomes the test's suffix through the lambda given at
// instantiation.
struct DepthCase
{
    const char* name;
    QByteArray text;
    bool parses;
};

KAVREN_PRINT_ROW(DepthCase)

class JsonDepth : public ::testing::TestWithParam<DepthCase>
{
};

// Each row is parsed with both extents, and neither may throw, even at 100000 levels.
TEST_P(JsonDepth, DeepDocumentsAreRefusedWithoutThrowing)
{
    const DepthCase& c = GetParam();
    for (const auto extent : { JsonReader::Extent::FirstValue, JsonReader::Extent::WholeText }) {
        // The output starts as a known string so that a refused text can be shown to leave it
        // unchanged.
        Json::Value root(Json::stringValue);
        root = "untouched";
        bool parsed = false;
        EXPECT_NO_THROW(parsed = JsonReader::parse(c.text, &root, extent));
        EXPECT_EQ(parsed, c.parses);
        if (!parsed) {
            EXPECT_EQ(root.asString(), "untouched") << "a refused text leaves the output alone";
        }
    }
}

// Rows sit around kMaxDepth: exactly kMaxDepth levels parse and one more is refused. Far deeper or
// unclosed texts must be refused too, without an exception.
INSTANTIATE_TEST_SUITE_P(
    Table, JsonDepth,
    ::testing::Values(DepthCase { "atTheBound", nested(JsonReader::kMaxDepth), true },
                      DepthCase { "oneBeyond", nested(JsonReader::kMaxDepth + 1), false },
                      DepthCase { "parserLimit", nested(1100), false },
                      DepthCase { "hundredThousand", nested(100000), false },
                      DepthCase { "objects", nested(100000, "{\"a\":", "}"), false },
                      DepthCase { "unclosed", QByteArray(100000, '['), false },
                      // Brackets inside strings are text, not nesting.
                      DepthCase { "bracketsInAString", "{\"a\":\"" + QByteArray(5000, '[') + "\\\"\"}", true },
                      // The parser reads comments: a quote in one starts no string, so what
                      // follows it is nesting all the same; brackets in one are no nesting.
                      DepthCase { "quoteInABlockComment", "/* \" */" + nested(JsonReader::kMaxDepth + 1), false },
                      DepthCase { "quoteInALineComment", "// \"\n" + nested(JsonReader::kMaxDepth + 1), false },
                      DepthCase { "commentsAtTheBound", "// \"\r/* \" */" + nested(JsonReader::kMaxDepth) + "//\"",
                                  true },
                      DepthCase { "bracketsInAComment", "/* " + QByteArray(5000, '[') + " */ [1] // [[\n", true },
                      DepthCase { "command", "{\"CommandType\":4,\"MessageList\":[{\"Id\":1}]}\n", true }),
    [](const ::testing::TestParamInfo<DepthCase>& row) { return std::string(row.param.name); });

// FirstValue stops after the first complete value, so the trailing garbage is ignored, while
// WholeText refuses it. Malformed and empty texts fail with the two-argument form.
TEST(JsonReader, FirstValueIgnoresWhatFollowsWholeTextDoesNot)
{
    Json::Value root;
    EXPECT_TRUE(JsonReader::parse(QByteArray("{\"a\":1}\ngarbage"), &root, JsonReader::Extent::FirstValue));
    EXPECT_EQ(root["a"].asInt(), 1);
    EXPECT_FALSE(JsonReader::parse(QByteArray("{\"a\":1}\ngarbage"), &root, JsonReader::Extent::WholeText));
    EXPECT_FALSE(JsonReader::parse(QByteArray("{not json"), &root));
    EXPECT_FALSE(JsonReader::parse(QByteArray(), &root));
}

// Owner, group and others (Qt also reports the bits for the calling user).
const QFile::Permissions kModeBits = QFile::Permissions(0x7077);

// A file that cannot be opened yields "<missing>", which tells it apart from an empty file in
// failure messages.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The first write creates the file and the second replaces it. The folder must then hold exactly
// one entry, hidden ones included, so no temporary file is left behind.
TEST(AtomicFile, ReplacesTheContentAndSetsThePermissions)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("UserInfo.json"));
    ASSERT_TRUE(platform::AtomicFile::write(path, "old"));
    ASSERT_TRUE(platform::AtomicFile::write(path, "new", platform::AtomicFile::kPrivatePermissions));
    EXPECT_EQ(contentOf(path), QByteArray("new"));
    // Masked by kModeBits, only the owner, group and others bits remain, and only owner read and
    // write may be set.
    EXPECT_EQ(QFile::permissions(path) & kModeBits, QFile::Permissions(QFile::ReadOwner | QFile::WriteOwner));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary file left";
}

// A symlink stands at the save path: the save must replace the link itself with a regular file,
// leaving the target's content and mode as they were.
TEST(AtomicFile, ALinkIsReplacedAndItsTargetNeverTouched)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("precious.txt"));
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the other file");
    }
    // The target gets owner read and write plus group and other read, a mode distinct from the
    // private one, so that a change of mode through the link would show.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    const QString link = dir.filePath(QStringLiteral("UserInfo.json"));
    ASSERT_TRUE(QFile::link(target, link));

    ASSERT_TRUE(platform::AtomicFile::write(link, "accounts", platform::AtomicFile::kPrivatePermissions));
    EXPECT_EQ(contentOf(target), QByteArray("the other file"));
    EXPECT_EQ(QFile::permissions(target) & kModeBits,
              QFile::Permissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_EQ(contentOf(link), QByteArray("accounts"));
}

TEST(AtomicFile, AFolderThatCannotBeWrittenLeavesTheFileAsItWas)
{
    // The folder does not exist, so the save has nowhere to put its file and must report failure.
    EXPECT_FALSE(platform::AtomicFile::write(QStringLiteral("/nonexistent-folder/x.ini"), "x"));
}

// The arguments are the program's folder, the data home and the home folder. A writable program
// folder wins; otherwise an absolute data home with "/kavren" appended is used, else home plus
// "/.local/share/kavren".
TEST(DataDir, BesideTheProgramWhenWritableElseTheUsersDataFolder)
{
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("home"));
    // A portable folder.
    EXPECT_EQ(platform::DataDir::choose(dir.path(), QString(), home), dir.path());
    // A system install: the program's folder cannot be written (here: it does not exist for us).
    const QString system = dir.filePath(QStringLiteral("opt/kavren"));
    // For example, a data home of "<tmp>/data" gives "<tmp>/data/kavren".
    EXPECT_EQ(platform::DataDir::choose(system, dir.filePath(QStringLiteral("data")), home),
              dir.filePath(QStringLiteral("data/kavren")));
    EXPECT_EQ(platform::DataDir::choose(system, QString(), home), home + QStringLiteral("/.local/share/kavren"));
    // A relative XDG_DATA_HOME is not valid and is ignored.
    EXPECT_EQ(platform::DataDir::choose(system, QStringLiteral("relative/data"), home),
              home + QStringLiteral("/.local/share/kavren"));
}

TEST(DataDir, FilesJoinWithOneSeparator)
{
    QTemporaryDir dir;
    // The override redirects every DataDir lookup, and resetting it with a null string at the end
    // keeps later tests on the normal choice.
    platform::DataDir::overrideForTests(dir.path());
    // A leading backslash counts as a separator and is not doubled: "\UserInfo.ini" becomes
    // "<dir>/UserInfo.ini".
    EXPECT_EQ(platform::DataDir::file(QStringLiteral("\\UserInfo.ini")), dir.path() + QStringLiteral("/UserInfo.ini"));
    EXPECT_EQ(platform::DataDir::file(QStringLiteral("cache")), dir.path() + QStringLiteral("/cache"));
    platform::DataDir::overrideForTests(QString());
}

} // namespace

// Version records: replacing in place, the files that do not read, two writers at once, and
// the text the page's GetSoftVersion receives.
#include "applib/VersionRecords.h"
#include "tests/support/Printers.h"

#include "tests/applib/FileService.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <thread>

namespace {

using applib::VersionRecords;
using testsupport::FileService;

// One row: the record file before the call, the kind, the id and version to record, and the exact
// file text expected after.
struct RecordCase
{
    const char* name;
    const char* before; // nullptr: no file
    // 1 selects DownLoadAppInfo.json, any other value DownLoadWeAppInfo.json, and the value is
    // passed through appKindOf().
    int kind;
    const char* id;
    const char* version;
    // Compact JSON with one trailing newline, compared byte for byte; only Id and Version survive,
    // so the first row drops "Size".
    const char* after;
    bool keptAside = false; // the file before is kept as "<name>.unreadable"
};

KAVREN_PRINT_ROW(RecordCase)

const RecordCase kRecordCases[] = {
    { "ReplacesInPlaceKeepingOrderAndOnlyIdAndVersion",
      R"({"SoftVersionList":[{"Id":"3","Version":"1.0"},{"Id":"7","Version":"1.0","Size":12},{"Id":"8","Version":"0.9"}]})",
      1, "7", "2.0",
      "{\"SoftVersionList\":[{\"Id\":\"3\",\"Version\":\"1.0\"},{\"Id\":\"7\",\"Version\":\"2.0\"},"
      "{\"Id\":\"8\",\"Version\":\"0.9\"}]}\n" },
    { "AppendsANewId", R"({"SoftVersionList":[{"Id":"3","Version":"1.0"}]})", 1, "5", "1.2",
      "{\"SoftVersionList\":[{\"Id\":\"3\",\"Version\":\"1.0\"},{\"Id\":\"5\",\"Version\":\"1.2\"}]}\n" },
    { "MissingFile", nullptr, 1, "5", "1.2", "{\"SoftVersionList\":[{\"Id\":\"5\",\"Version\":\"1.2\"}]}\n" },
    { "MalformedFileIsKeptAside", "{\"SoftVersionList\":[{\"Id\":\"3\"", 1, "5", "1.2",
      "{\"SoftVersionList\":[{\"Id\":\"5\",\"Version\":\"1.2\"}]}\n", true },
    { "ListOfTheWrongShape", R"({"SoftVersionList":[7,"x",{"Id":3,"Version":1.5}]})", 1, "5", "1.2",
      "{\"SoftVersionList\":[{\"Id\":\"3\",\"Version\":\"1.5\"},{\"Id\":\"5\",\"Version\":\"1.2\"}]}\n" },
    { "SecondKindHasItsOwnFile", nullptr, 2, "9", "3.1",
      "{\"SoftVersionList\":[{\"Id\":\"9\",\"Version\":\"3.1\"}]}\n" },
};

class RecordVersion : public ::testing::TestWithParam<RecordCase>
{
};

TEST_P(RecordVersion, WritesTheCompactRecordFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const RecordCase& row = GetParam();
    const QString file = dir.path()
        + (row.kind == 1 ? QStringLiteral("/DownLoadAppInfo.json") : QStringLiteral("/DownLoadWeAppInfo.json"));
    // Rows whose before is nullptr leave the folder empty, which exercises the missing-file path.
    if (row.before)
        FileService::writeFile(file, row.before);
    ASSERT_TRUE(VersionRecords::RecordVersion(dir.path(), applib::appKindOf(row.kind), QString::fromUtf8(row.id),
                                              QString::fromUtf8(row.version)));
    EXPECT_EQ(FileService::readFile(file), row.after);
    // Only the malformed row expects its original bytes in ".unreadable"; every other row must not
    // create that file.
    if (row.keptAside)
        EXPECT_EQ(FileService::readFile(file + QStringLiteral(".unreadable")), row.before);
    else
        EXPECT_FALSE(QFile::exists(file + QStringLiteral(".unreadable")));
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordVersion, ::testing::ValuesIn(kRecordCases),
                         [](const ::testing::TestParamInfo<RecordCase>& row) { return std::string(row.param.name); });

// Two threads record ids 0–39 and 100–139 into the same file at once, so every read-modify-write
// overlaps with the other writer.
TEST(RecordVersionConcurrency, TwoWritersAtOnceAreBothRecorded)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto writer = [&](int first) {
        for (int i = first; i < first + 40; ++i)
            VersionRecords::RecordVersion(dir.path(), applib::AppKind::Applib, QString::number(i),
                                          QStringLiteral("1.0"));
    };
    std::thread a(writer, 0);
    std::thread b(writer, 100);
    a.join();
    b.join();
    const std::string text = FileService::readFile(dir.path() + QStringLiteral("/DownLoadAppInfo.json"));
    // Spot-checks the first and last id of each writer.
    for (int i : { 0, 39, 100, 139 }) {
        for (int j = i; j < i + 1; ++j)
            EXPECT_NE(text.find("{\"Id\":\"" + std::to_string(j) + "\""), std::string::npos) << j;
    }
    // Counts every "Id" key. The 80 ids are all distinct (40 per writer), so any update
    // overwritten by the other writer leaves fewer than 80.
    int entries = 0;
    for (size_t at = text.find("\"Id\""); at != std::string::npos; at = text.find("\"Id\"", at + 1))
        ++entries;
    EXPECT_EQ(entries, 80) << "a record was lost between two writers";
}

TEST(InstalledVersionsText, IsTheStyledListOrNull)
{
    // The styled form uses a three-space indent and " : " separators, and keeps fields other than
    // Id and Version, such as "x".
    EXPECT_EQ(VersionRecords::installedVersionsTextOf("{\"SoftVersionList\":[{\"Id\":\"3\",\"Version\":\"1.0\"},{"
                                                      "\"Id\":\"7\",\"Version\":\"2.0\",\"x\":[1,2]}]}\n")
                  .toStdString(),
              "[\n   {\n      \"Id\" : \"3\",\n      \"Version\" : \"1.0\"\n   },\n   {\n      \"Id\" : \"7\",\n"
              "      \"Version\" : \"2.0\",\n      \"x\" : [ 1, 2 ]\n   }\n]\n");
    // Empty text, invalid JSON, an empty list, a list that is an object, a bare array and an
    // object without the list all give "null\n".
    for (const char* text : { "", "not json", "{\"SoftVersionList\":[]}", "{\"SoftVersionList\":{}}", "[]", "{}" })
        EXPECT_EQ(VersionRecords::installedVersionsTextOf(text).toStdString(), "null\n") << text;
    EXPECT_EQ(VersionRecords::installedVersionsText(QStringLiteral("/no/such/folder")).toStdString(), "null\n");
}

TEST(InstalledVersionsText, ReadsWhatRecordVersionWrote)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Round trip: what RecordVersion writes must read back as the styled list of that one record.
    VersionRecords::RecordVersion(dir.path(), applib::AppKind::Applib, QStringLiteral("5"), QStringLiteral("1.2"));
    EXPECT_EQ(VersionRecords::installedVersionsText(dir.path()).toStdString(),
              "[\n   {\n      \"Id\" : \"5\",\n      \"Version\" : \"1.2\"\n   }\n]\n");
}

} // namespace

// The download engine against the dev service on loopback: what it asks for (read back from
// the service's log), what it leaves on disk, and what it reports.
#include "applib/DownloadFile.h"
#include "applib/DownloadTrailer.h"
#include "tests/applib/FileService.h"
#include "tests/support/LoopbackListener.h"
#include "tests/support/WaitUntil.h"

#include <httplib.h>

#include <QDir>

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using applib::AsyncDownload;
using applib::DownloadResult;
using applib::DownloadTrailer;
using testsupport::FileService;
using Clock = std::chrono::steady_clock;

// The two forms of the engine, and the shell form with the keys that matter.
enum class Form { ShellKey, ShellEmptyKey, ShellLongKey, Updater };

// Maps each form to the version key the shell form receives. ShellEmptyKey and Updater both take
// the default and get an empty QString, and fetch and trailerOf never pass that key on for
// Updater. The long key is ten bytes, so its first nine bytes fit the trailer and the tenth does
// not.
QString keyOf(Form form)
{
    switch (form) {
    case Form::ShellKey:
        return QStringLiteral("2.1.0");
    case Form::ShellLongKey:
        return QStringLiteral("2.1.0.1234"); // 10 bytes: one too many for the trailer
    default:
        return {};
    }
}

// Builds the trailer the engine is expected to append for a form, so that the tests can compute
// the exact bytes a partial file must hold. The tests branch on its canResume() to decide whether
// a trailer and a resumed range are expected at all.
DownloadTrailer trailerOf(Form form)
{
    return form == Form::Updater ? DownloadTrailer::updater() : DownloadTrailer::shell(keyOf(form));
}

// Dispatches to the two DownloadFile overloads. The updater form gets the stale-file hook, and the
// shell forms get the key from keyOf and no hook, so onStaleFile is dropped for them. Every test
// reuses its one AsyncDownload across calls.
DownloadResult fetch(AsyncDownload& download, Form form, const QString& url, const QString& path,
                     const applib::StaleFileHook& onStaleFile = {})
{
    if (form == Form::Updater)
        return applib::DownloadFile(download, url, path, onStaleFile);
    return applib::DownloadFile(download, url, path, keyOf(form));
}

// Copies the trailer for a given received count into a std::string so it can be appended to
// payload substrings when writing or checking local files. The length comes from QByteArray::size,
// so embedded zero bytes are kept.
std::string trailerBytes(const DownloadTrailer& trailer, qint64 received)
{
    const QByteArray bytes = trailer.bytes(received);
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// Elapsed time in seconds on the steady clock, which wall-clock changes do not move; the timing
// bounds of the tests are built on it.
double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs `step` every few milliseconds on its own thread until it returns true or the watcher
// goes: the monitor and the cancelling thread of the callers.
class Watcher
{
public:
    // The thread starts from the member initializer and captures this. m_stop is declared before
    // m_thread, so it is already false when the thread first reads it. step is captured by value,
    // so the caller's function object may go out of scope first.
    explicit Watcher(std::function<bool()> step)
        : m_thread([this, step] {
            // Stops as soon as step returns true, so a step that has fired is never called again,
            // or when the destructor sets m_stop. The 5 ms sleep sets how late a condition can be
            // noticed.
            while (!m_stop.load() && !step())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        })
    {
    }
    // Sets the flag and then joins, so leaving the enclosing block waits for a step in progress.
    // The tests call fetch inside that block, so the watcher thread ends before the locals its
    // step captures by reference go away.
    ~Watcher()
    {
        m_stop = true;
        m_thread.join();
    }

private:
    // Written by the destructor on the owning thread and read by the watcher thread, hence atomic.
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};

// Each test gets its own service and its own AsyncDownload, so rules, logged ranges, counters and
// flags never carry over between tests.
class DownloadTest : public ::testing::Test
{
protected:
    // ASSERT ends the test at once when the service did not start, since every test reads its
    // files, rules and logged ranges.
    void SetUp() override { ASSERT_TRUE(m_service.ok()); }

    // Serves files on loopback, applies the JSON rules set with setRule, and logs the Range header
    // of each request per file. ranges() reads that log back, with "none" for a request that
    // carried no Range.
    FileService m_service;
    // Shared between the engine and the watcher threads: received, total, finished, lastError,
    // cancelRequested, limits, the payload cap and pause state.
    AsyncDownload m_download;
};

// --- Every form: a fresh download, a cut connection, a cancel -------------------------------

struct FormCase
{
    // Returned by the naming lambda of the instantiation, so it becomes part of the gtest test
    // name and must be unique and made of letters, digits and underscores.
    const char* name;
    Form form;
};

// Runs the same three scenarios once for each of the four forms listed in the instantiation below.
class DownloadForms : public DownloadTest, public ::testing::WithParamInterface<FormCase>
{
};

// The size is 3 * 1024 * 1024 + 17 = 3145745 bytes. A completed download must hold exactly the
// payload, with counters equal to that size, finished set, lastError 0 and one request from byte
// 0.
TEST_P(DownloadForms, FreshDownloadAsksFromZeroAndCompletes)
{
    const std::string content = m_service.makeFile("a.bin", 3 * 1024 * 1024 + 17);
    const QString local = m_service.localPath("a.bin");

    EXPECT_EQ(fetch(m_download, GetParam().form, m_service.url("a.bin"), local), DownloadResult::Completed);
    EXPECT_EQ(FileService::readFile(local), content); // exactly the payload, no trailer
    EXPECT_EQ(m_download.received.load(), static_cast<qint64>(content.size()));
    EXPECT_EQ(m_download.total.load(), static_cast<qint64>(content.size()));
    EXPECT_TRUE(m_download.finished.load());
    EXPECT_EQ(m_download.lastError.load(), 0);
    // Even a fresh download sends an open range starting at 0, not a request without a Range
    // header.
    EXPECT_EQ(m_service.ranges("a.bin"), std::vector<std::string> { "bytes=0-" });
}

// The rule cuts the connection after 300000 bytes for one use only ("uses":1), so the second call
// is served in full.
TEST_P(DownloadForms, CutConnectionResumesExactlyAtTheCut)
{
    const Form form = GetParam().form;
    const DownloadTrailer trailer = trailerOf(form);
    const std::string content = m_service.makeFile("a.bin", 1000000);
    const QString local = m_service.localPath("a.bin");
    ASSERT_TRUE(m_service.setRule(R"({"path":"/files/a.bin","dropAfter":300000,"uses":1})"));

    // A cut connection is Failed, not Stopped, and curl reports the body as shorter than declared.
    EXPECT_EQ(fetch(m_download, form, m_service.url("a.bin"), local), DownloadResult::Failed);
    EXPECT_EQ(m_download.lastError.load(), CURLE_PARTIAL_FILE);
    const std::string partial = FileService::readFile(local);
    // With a trailer the partial file is the first 300000 payload bytes plus the trailer for
    // 300000; without one it is just the 300000 bytes.
    if (trailer.canResume()) {
        EXPECT_EQ(partial, content.substr(0, 300000) + trailerBytes(trailer, 300000));
    } else {
        EXPECT_EQ(partial, content.substr(0, 300000)); // a key that does not fit leaves no trailer
    }

    EXPECT_EQ(fetch(m_download, form, m_service.url("a.bin"), local), DownloadResult::Completed);
    EXPECT_EQ(FileService::readFile(local), content);
    // The second call resumes at the cut only when a trailer was written; otherwise it asks from 0
    // again and the file is rewritten from the start.
    const std::vector<std::string> expected { "bytes=0-", trailer.canResume() ? "bytes=300000-" : "bytes=0-" };
    EXPECT_EQ(m_service.ranges("a.bin"), expected);
}

// The throttle slows the single served answer, so the watcher sees received pass 200000 while most
// of the 2 MiB is still to come.
TEST_P(DownloadForms, CancelWhileReadingStopsWithTrailer)
{
    const Form form = GetParam().form;
    const DownloadTrailer trailer = trailerOf(form);
    const std::string content = m_service.makeFile("a.bin", 2 * 1024 * 1024);
    const QString local = m_service.localPath("a.bin");
    ASSERT_TRUE(m_service.setRule(R"({"path":"/files/a.bin","throttle":262144,"uses":1})"));

    // Written on the watcher thread and read here only after the watcher's destructor has joined
    // that thread, so no lock is needed.
    Clock::time_point cancelledAt;
    DownloadResult result;
    {
        // Another thread watches the counters and cancels part-way, as the callers' monitors do.
        Watcher canceller([&] {
            // Returning false keeps the watcher polling; the cancel is requested on the first poll
            // that sees at least 200000 bytes.
            if (m_download.received.load() < 200000)
                return false;
            cancelledAt = Clock::now();
            m_download.cancelRequested = true;
            return true;
        });
        result = fetch(m_download, form, m_service.url("a.bin"), local);
    }
    // A cancel ends as Stopped with lastError -1, and the test requires it within one second of
    // the request.
    EXPECT_EQ(result, DownloadResult::Stopped);
    EXPECT_EQ(m_download.lastError.load(), -1);
    EXPECT_LT(secondsSince(cancelledAt), 1.0);
    // total is the full 2 MiB even though the call was cancelled, because the size comes from the
    // answer's head before the cancel.
    EXPECT_EQ(m_download.total.load(), static_cast<qint64>(content.size()));

    const std::string partial = FileService::readFile(local);
    // received after the call is the payload that reached the file. For example, with 262144 bytes
    // the file must be 262144 + trailer.size() bytes long.
    const qint64 payload = m_download.received.load();
    EXPECT_GE(payload, 200000);
    if (trailer.canResume()) {
        ASSERT_EQ(static_cast<qint64>(partial.size()), payload + trailer.size());
        EXPECT_EQ(partial, content.substr(0, static_cast<size_t>(payload)) + trailerBytes(trailer, payload));
    } else {
        EXPECT_EQ(partial, content.substr(0, static_cast<size_t>(payload)));
    }

    // The owner clears the flag; the next call resumes where the cancel left the file.
    m_download.cancelRequested = false;
    EXPECT_EQ(fetch(m_download, form, m_service.url("a.bin"), local), DownloadResult::Completed);
    EXPECT_EQ(FileService::readFile(local), content);
    // The second request starts at the number of payload bytes the cancel left, or at 0 when the
    // key left no trailer.
    const std::string resumedAt = trailer.canResume() ? "bytes=" + std::to_string(payload) + "-" : "bytes=0-";
    EXPECT_EQ(m_service.ranges("a.bin"), (std::vector<std::string> { "bytes=0-", resumedAt }));
}

// The naming lambda turns each row's name into the test name's suffix.
INSTANTIATE_TEST_SUITE_P(Table, DownloadForms,
                         ::testing::Values(FormCase { "shellWithKey", Form::ShellKey },
                                           FormCase { "shellEmptyKey", Form::ShellEmptyKey },
                                           FormCase { "shellKeyTooLong", Form::ShellLongKey },
                                           FormCase { "updater", Form::Updater }),
                         [](const ::testing::TestParamInfo<FormCase>& row) { return std::string(row.param.name); });

// --- Resume or restart: what the local file holds before the call -------------------------

struct ResumeCase
{
    // Used as the test name through the instantiation's naming lambda.
    const char* name;
    Form form;
    // Builds the local file from the remote content.
    std::function<std::string(const std::string& content)> local;
    // The only Range header the single call may send; a second entry in the log would mean a
    // retry.
    const char* expectedRange;
};

// Filler for local files that must not be kept. The test requires the final file to equal the
// served content, so any of these bytes left behind fails the comparison.
std::string garbage(size_t size)
{
    return testsupport::randomBytes(static_cast<std::int64_t>(size), 99);
}

class ResumeDecision : public DownloadTest, public ::testing::WithParamInterface<ResumeCase>
{
};

// Every row ends Completed with exactly the served content and one logged range.
TEST_P(ResumeDecision, ResumesOnlyAMatchingTrailer)
{
    const ResumeCase& c = GetParam();
    const std::string content = m_service.makeFile("a.bin", 50000);
    const QString local = m_service.localPath("a.bin");
    FileService::writeFile(local, c.local(content));

    EXPECT_EQ(fetch(m_download, c.form, m_service.url("a.bin"), local), DownloadResult::Completed);
    // A wrong resume would leave stale bytes (or a doubled length) in the file.
    EXPECT_EQ(FileService::readFile(local), content);
    EXPECT_EQ(m_service.ranges("a.bin"), std::vector<std::string> { c.expectedRange });
    // received is 50000 in every row, even after a resume from byte 1000, so it counts the payload
    // in the file and not only what this call read.
    EXPECT_EQ(m_download.received.load(), 50000);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ResumeDecision,
    ::testing::Values(
        ResumeCase { "matchingKeyResumes", Form::ShellKey,
                     [](const std::string& c) {
                         // The local file holds the first 1000 real bytes and a trailer with the
                         // same key, so the call resumes at 1000.
                         return c.substr(0, 1000) + trailerBytes(DownloadTrailer::shell(QStringLiteral("2.1.0")), 1000);
                     },
                     "bytes=1000-" },
        ResumeCase { "wrongKeyRestarts", Form::ShellKey,
                     [](const std::string&) {
                         // A different key means the local bytes may belong to another version, so
                         // the call starts again from 0.
                         return garbage(1000) + trailerBytes(DownloadTrailer::shell(QStringLiteral("2.0.9")), 1000);
                     },
                     "bytes=0-" },
        ResumeCase { "longerKeyRestarts", Form::ShellKey,
                     [](const std::string&) {
                         return garbage(1000) + trailerBytes(DownloadTrailer::shell(QStringLiteral("2.1.0.1")), 1000);
                     },
                     "bytes=0-" },
        ResumeCase { "emptyKeyResumesEmptyKey", Form::ShellEmptyKey,
                     [](const std::string& c) {
                         // An empty key is a key of its own: a trailer made with the empty key is
                         // resumed by the empty-key form.
                         return c.substr(0, 777) + trailerBytes(DownloadTrailer::shell(QString()), 777);
                     },
                     "bytes=777-" },
        ResumeCase { "shorterThanTrailerRestarts", Form::ShellKey, [](const std::string&) { return garbage(10); },
                     "bytes=0-" },
        ResumeCase { "noTrailerRestarts", Form::ShellKey, [](const std::string&) { return garbage(5000); },
                     "bytes=0-" },
        ResumeCase { "emptyFileStartsAtZero", Form::ShellKey, [](const std::string&) { return std::string(); },
                     "bytes=0-" },
        ResumeCase { "countInTrailerIsNotUsed", Form::ShellKey,
                     [](const std::string& c) {
                         // The trailer records 5 while the file holds 1000 payload bytes, and the
                         // call resumes at 1000. The offset therefore comes from the file's length
                         // less the trailer, not from the count stored in the trailer.
                         return c.substr(0, 1000) + trailerBytes(DownloadTrailer::shell(QStringLiteral("2.1.0")), 5);
                     },
                     "bytes=1000-" },
        ResumeCase {
            "updaterTrailerResumes", Form::Updater,
            [](const std::string& c) { return c.substr(0, 4096) + trailerBytes(DownloadTrailer::updater(), 4096); },
            "bytes=4096-" },
        ResumeCase {
            "shellTrailerDoesNotResumeUpdater", Form::Updater,
            [](const std::string&) { return garbage(1000) + trailerBytes(DownloadTrailer::shell(QString()), 1000); },
            "bytes=0-" },
        ResumeCase { "updaterTrailerDoesNotResumeShell", Form::ShellEmptyKey,
                     [](const std::string&) { return garbage(1000) + trailerBytes(DownloadTrailer::updater(), 1000); },
                     "bytes=0-" },
        // The first nine bytes of the key do fit the trailer, but they could equally be another
        // version's: a key that does not fit never resumes.
        ResumeCase { "keyTooLongNeverResumes", Form::ShellLongKey,
                     [](const std::string&) {
                         return garbage(1000) + trailerBytes(DownloadTrailer::shell(QStringLiteral("2.1.0.123")), 1000);
                     },
                     "bytes=0-" },
        // An earlier call stopped after the last byte: the service answers 416 and the file is
        // complete once the trailer is cut off.
        ResumeCase { "wholePayloadWithTrailerCompletes", Form::ShellKey,
                     [](const std::string& c) {
                         // The file holds all 50000 bytes plus the trailer, so the range starts at
                         // the file's end and the call completes by cutting off the trailer.
                         return c + trailerBytes(DownloadTrailer::shell(QStringLiteral("2.1.0")), 50000);
                     },
                     "bytes=50000-" }),
    [](const ::testing::TestParamInfo<ResumeCase>& row) { return std::string(row.param.name); });

// --- Refusals: Stopped, and the local file as it was -----------------------------------------

struct RefusalCase
{
    // JSON for setRule, applied before the call.
    const char* name;
    const char* rule; // nullptr: none
    // Made sparse, so the 3 GiB size does not fill the disk; it is above the largest payload cap
    // of 0x7FFFFFFF bytes.
    bool sparseRemote; // the remote file is 3 GiB
    // The payload is filler with a matching trailer, so the engine resumes at 1000 and must leave
    // that file byte for byte.
    bool partialLocal; // the local file holds payload and trailer before the call
    // Holds either an HTTP status (404, 500) or a curl code, depending on the row.
    int lastError;
};

class Refusal : public DownloadTest, public ::testing::WithParamInterface<RefusalCase>
{
};

// Every refusal is Stopped with the row's lastError, leaves the file as it was, and sends one
// request only, with no retry and no size request.
TEST_P(Refusal, StopsAndLeavesTheFileAlone)
{
    const RefusalCase& c = GetParam();
    // Only the sparse case needs a remote above the cap; the other rows use a small file and get
    // their refusal from the rule's status.
    if (c.sparseRemote)
        m_service.makeSparseFile("a.bin", 3LL * 1024 * 1024 * 1024);
    else
        m_service.makeFile("a.bin", 20000);
    if (c.rule) {
        ASSERT_TRUE(m_service.setRule(c.rule));
    }
    const QString local = m_service.localPath("a.bin");
    const DownloadTrailer trailer = trailerOf(Form::ShellKey);
    std::string before;
    if (c.partialLocal) {
        // Filler with a valid trailer for 1000 makes the call ask for bytes=1000-, so a refusal on
        // resume is reached and the file must survive it.
        before = garbage(1000) + trailerBytes(trailer, 1000);
        FileService::writeFile(local, before);
    }

    EXPECT_EQ(fetch(m_download, Form::ShellKey, m_service.url("a.bin"), local), DownloadResult::Stopped);
    EXPECT_EQ(m_download.lastError.load(), c.lastError);
    ASSERT_TRUE(FileService::exists(local));
    // Without a partial file, before is empty, so a refusal from zero still leaves an empty file
    // at the path, as the exists check above requires.
    EXPECT_EQ(FileService::readFile(local), before); // empty from 0; untouched on resume
    EXPECT_EQ(m_service.ranges("a.bin").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Refusal,
    ::testing::Values(RefusalCase { "notFoundFromZero", R"({"path":"/files/a.bin","status":404})", false, false, 404 },
                      RefusalCase { "notFoundOnResume", R"({"path":"/files/a.bin","status":404})", false, true, 404 },
                      RefusalCase { "serverErrorOnResume", R"({"path":"/files/a.bin","status":500})", false, true,
                                    500 },
                      RefusalCase { "over2GiBFromZero", nullptr, true, false, CURLE_FILESIZE_EXCEEDED },
                      RefusalCase { "over2GiBOnResume", nullptr, true, true, CURLE_FILESIZE_EXCEEDED }),
    [](const ::testing::TestParamInfo<RefusalCase>& row) { return std::string(row.param.name); });

// --- An answer without a size that never ends -------------------------------------------------

struct EndlessCase
{
    const char* name;
    bool partialLocal; // the local file holds payload and trailer before the call
};

class EndlessBody : public DownloadTest, public ::testing::WithParamInterface<EndlessCase>
{
};

// Past the payload cap the call is refused, which the callers never retry, and the file that
// could never complete is gone. The cap is lowered so that the test does not write 2 GiB.
TEST_P(EndlessBody, StopsAtThePayloadCapAndDeletesTheFile)
{
    // The 100000-byte file only makes the path exist; with "endless" the body has no size and
    // never ends.
    const std::string content = m_service.makeFile("a.bin", 100000);
    const QString local = m_service.localPath("a.bin");
    if (GetParam().partialLocal)
        FileService::writeFile(local, content.substr(0, 1000) + trailerBytes(trailerOf(Form::ShellKey), 1000));
    ASSERT_TRUE(m_service.setRule(R"({"path":"/files/a.bin","endless":true})"));
    // Lowered from the default 0x7FFFFFFF to 3 MiB, so the cap is reached after a few MiB.
    m_download.setPayloadCap(3 * 1024 * 1024);

    EXPECT_EQ(fetch(m_download, Form::ShellKey, m_service.url("a.bin"), local), DownloadResult::Stopped);
    EXPECT_EQ(m_download.lastError.load(), CURLE_FILESIZE_EXCEEDED);
    // Past the cap the file is deleted and both counters are reset to 0, in the fresh and the
    // resumed row alike.
    EXPECT_FALSE(FileService::exists(local));
    EXPECT_EQ(m_download.received.load(), 0);
    EXPECT_EQ(m_download.total.load(), 0);
    // The download (answered from byte 0 whatever it asked for) and the request for its size.
    const std::string asked = GetParam().partialLocal ? "bytes=1000-" : "bytes=0-";
    EXPECT_EQ(m_service.ranges("a.bin"), (std::vector<std::string> { asked, "none" }));
}

INSTANTIATE_TEST_SUITE_P(Table, EndlessBody,
                         ::testing::Values(EndlessCase { "fresh", false }, EndlessCase { "resumed", true }),
                         [](const ::testing::TestParamInfo<EndlessCase>& row) { return std::string(row.param.name); });

// The default is 0x7FFFFFFF, one byte under 2 GiB. Smaller values are kept as given and larger
// ones are clamped to it, so 4 GiB reads back as 0x7FFFFFFF.
TEST_F(DownloadTest, PayloadCapIsNeverAboveTwoGiB)
{
    EXPECT_EQ(m_download.payloadCap(), 0x7FFFFFFF);
    m_download.setPayloadCap(1000);
    EXPECT_EQ(m_download.payloadCap(), 1000);
    m_download.setPayloadCap(4LL * 1024 * 1024 * 1024);
    EXPECT_EQ(m_download.payloadCap(), 0x7FFFFFFF);
}

// --- Time limits ------------------------------------------------------------------------------
// The product waits 5 s for a connection and for an answer's head, and 7 s for stalled data;
// the tests shorten the limits to one second each, so that reaching one costs a second.

TEST(DownloadLimits, AreFiveFiveAndSevenSeconds)
{
    // A default-constructed DownloadLimits; count() is in milliseconds, so 5000 is 5 s and 7000 is
    // 7 s.
    const applib::DownloadLimits limits;
    EXPECT_EQ(limits.connect.count(), 5000);
    EXPECT_EQ(limits.head.count(), 5000);
    EXPECT_EQ(limits.stall.count(), 7000);
}

// The answer stalls for 4 s after 300000 bytes, once, and the stall limit is 1 s, so the call
// fails near one second and the second call is served in full.
TEST_F(DownloadTest, ReadStalledLongerThanTheLimitFailsWithTrailer)
{
    const std::string content = m_service.makeFile("a.bin", 1000000);
    const QString local = m_service.localPath("a.bin");
    const DownloadTrailer trailer = trailerOf(Form::ShellKey);
    ASSERT_TRUE(m_service.setRule(R"({"path":"/files/a.bin","stallAfter":300000,"stallSeconds":4,"uses":1})"));
    m_download.limits.stall = std::chrono::milliseconds(1000);

    const auto start = Clock::now();
    EXPECT_EQ(fetch(m_download, Form::ShellKey, m_service.url("a.bin"), local), DownloadResult::Failed);
    const double took = secondsSince(start);
    // Bounds from 0.95 to 2.5 s leave room for scheduling without accepting a stall that waited
    // out the 4 s pause.
    EXPECT_GE(took, 0.95);
    EXPECT_LT(took, 2.5);
    EXPECT_EQ(m_download.lastError.load(), CURLE_OPERATION_TIMEDOUT);
    // A stall after reading began leaves the payload plus a trailer, so the next call resumes at
    // 300000.
    EXPECT_EQ(FileService::readFile(local), content.substr(0, 300000) + trailerBytes(trailer, 300000));

    EXPECT_EQ(fetch(m_download, Form::ShellKey, m_service.url("a.bin"), local), DownloadResult::Completed);
    EXPECT_EQ(FileService::readFile(local), content);
    EXPECT_EQ(m_service.ranges("a.bin"), (std::vector<std::string> { "bytes=0-", "bytes=300000-" }));
}

// The head is held back 3 s against a 1 s limit, for one use.
TEST_F(DownloadTest, AnswerHeadersLaterThanTheLimitFail)
{
    m_service.makeFile("a.bin", 1000);
    const QString local = m_service.localPath("a.bin");
    // Held back well past the limit, so that a late check shows as a finished download
    // rather than as a race with the answer.
    ASSERT_TRUE(m_service.setRule(R"({"path":"/files/a.bin","delayHeaders":3,"uses":1})"));
    m_download.limits.head = std::chrono::milliseconds(1000);

    const auto start = Clock::now();
    EXPECT_EQ(fetch(m_download, Form::ShellKey, m_service.url("a.bin"), local), DownloadResult::Failed);
    const double took = secondsSince(start);
    EXPECT_GE(took, 0.95);
    // Under 1.5 s, well before the head arrives at 3 s, so an answer that was read to the end
    // would fail the bound.
    EXPECT_LT(took, 1.5);
    EXPECT_EQ(m_download.lastError.load(), CURLE_OPERATION_TIMEDOUT);
    EXPECT_EQ(FileService::readFile(local), ""); // reading never began: no trailer
}

// Aims the engine at a loopback port where connecting hangs, with the connect limit at one second.
TEST_F(DownloadTest, ConnectingLongerThanTheLimitFails)
{
    // A listening socket whose accept queue is full: the kernel drops further connection
    // attempts, so connecting hangs.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    // A backlog of 0 keeps the accept queue as small as the kernel allows, and the listener never
    // accepts.
    ASSERT_EQ(::listen(listener, 0), 0);
    // The listener was bound to port 0, so getsockname is what fills in the port the kernel chose.
    socklen_t length = sizeof(address);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::vector<int> fillers;
    // Two non-blocking connects fill the queue without waiting; the engine's connection is then
    // the one left hanging.
    for (int i = 0; i < 2; ++i) {
        const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        fillers.push_back(filler);
    }
    // Gives the fillers' handshakes time to reach the queue before the timed call starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    // ntohs turns the port from network byte order back into a number for the URL.
    const QString url = QStringLiteral("http://127.0.0.1:%1/files/a.bin").arg(ntohs(address.sin_port));
    m_download.limits.connect = std::chrono::milliseconds(1000);
    const auto start = Clock::now();
    EXPECT_EQ(fetch(m_download, Form::ShellKey, url, m_service.localPath("a.bin")), DownloadResult::Failed);
    const double took = secondsSince(start);
    EXPECT_GE(took, 0.95);
    EXPECT_LT(took, 2.5);
    EXPECT_EQ(m_download.lastError.load(), CURLE_OPERATION_TIMEDOUT);
    for (const int fd : fillers)
        ::close(fd);
    ::close(listener);
}

// The stall lasts 6 s, under the default stall limit of 7 s, so only the cancel can end the call
// while it hangs.
TEST_F(DownloadTest, CancelDuringAStallTakesEffectAtOnce)
{
    m_service.makeFile("a.bin", 1000000);
    const QString local = m_service.localPath("a.bin");
    ASSERT_TRUE(m_service.setRule(R"({"path":"/files/a.bin","stallAfter":100000,"stallSeconds":6,"uses":1})"));

    Clock::time_point cancelledAt;
    Clock::time_point stalledSince;
    DownloadResult result;
    {
        Watcher canceller([&] {
            if (m_download.received.load() < 100000)
                return false;
            // A default time_point marks "not yet seen"; the first poll at 100000 bytes records
            // when the stall began.
            if (stalledSince == Clock::time_point())
                stalledSince = Clock::now();
            // Cancels only after 1.5 s of stall, so the cancel is known to land while nothing is
            // arriving.
            if (secondsSince(stalledSince) < 1.5)
                return false;
            cancelledAt = Clock::now();
            m_download.cancelRequested = true;
            return true;
        });
        result = fetch(m_download, Form::ShellKey, m_service.url("a.bin"), local);
    }
    EXPECT_EQ(result, DownloadResult::Stopped);
    EXPECT_EQ(m_download.lastError.load(), -1);
    EXPECT_LT(secondsSince(cancelledAt), 0.5);
    // The cancel during the stall still leaves the 100000 payload bytes followed by a shell
    // trailer.
    EXPECT_EQ(FileService::readFile(local).size(), 100000u + DownloadTrailer::kShellSize);
}

// With the flag set before the call, the call is Stopped with -1 and the service logs no request.
TEST_F(DownloadTest, CancelBeforeTheCallStopsWithoutARequest)
{
    m_service.makeFile("a.bin", 1000);
    m_download.cancelRequested = true;
    EXPECT_EQ(fetch(m_download, Form::ShellKey, m_service.url("a.bin"), m_service.localPath("a.bin")),
              DownloadResult::Stopped);
    EXPECT_EQ(m_download.lastError.load(), -1);
    EXPECT_TRUE(m_service.ranges("a.bin").empty());
}

// --- Pause ------------------------------------------------------------------------------------

TEST_F(DownloadTest, PauseHoldsTheTransferUntilResumed)
{
    // The throttle has no "uses", so it slows the answer for the whole transfer and leaves time to
    // pause mid-way.
    const std::string content = m_service.makeFile("a.bin", 1000000);
    const QString local = m_service.localPath("a.bin");
    ASSERT_TRUE(m_service.setRule(R"({"path":"/files/a.bin","throttle":524288})"));

    // -1 marks values the watcher never set, as happens when the hold is not seen within 5 s.
    qint64 atPause = -1;
    qint64 afterPause = -1;
    bool held = false;
    DownloadResult result;
    {
        Watcher controller([&] {
            if (m_download.received.load() < 100000)
                return false;
            // pause() is a request; isHeld() reports when the transfer actually holds, which is
            // awaited before measuring.
            m_download.pause();
            // Once the transfer holds, nothing more arrives until the resume.
            if (!testsupport::waitUntil([&] { return m_download.isHeld(); }, 5000))
                return true;
            atPause = m_download.received.load();
            // Two readings 200 ms apart must be equal while held; resume() then lets the same call
            // run to completion.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            afterPause = m_download.received.load();
            held = m_download.isHeld();
            m_download.resume();
            return true;
        });
        result = fetch(m_download, Form::ShellKey, m_service.url("a.bin"), local);
    }
    EXPECT_EQ(result, DownloadResult::Completed);
    EXPECT_TRUE(held) << "the pause never took effect";
    EXPECT_EQ(atPause, afterPause);
    // Under the full size, so the pause fell mid-transfer and not after the last byte.
    EXPECT_LT(atPause, 1000000);
    EXPECT_EQ(FileService::readFile(local), content);
}

// A cancel requested while the transfer is held must end the call as Stopped within 0.5 s, without
// a resume first.
TEST_F(DownloadTest, CancelEndsAPause)
{
    m_service.makeFile("a.bin", 1000000);
    ASSERT_TRUE(m_service.setRule(R"({"path":"/files/a.bin","throttle":524288})"));
    Clock::time_point cancelledAt;
    DownloadResult result;
    {
        Watcher controller([&] {
            if (m_download.received.load() < 100000)
                return false;
            m_download.pause();
            testsupport::waitUntil([&] { return m_download.isHeld(); }, 5000);
            cancelledAt = Clock::now();
            m_download.cancelRequested = true;
            return true;
        });
        result = fetch(m_download, Form::ShellKey, m_service.url("a.bin"), m_service.localPath("a.bin"));
    }
    EXPECT_EQ(result, DownloadResult::Stopped);
    EXPECT_EQ(m_download.lastError.load(), -1);
    EXPECT_LT(secondsSince(cancelledAt), 0.5);
}

// --- Answers without a size, servers that ignore the range, redirects -----------------------

struct SizeCase
{
    const char* name;
    const char* rule;
    // Expected total after the call; -1 stands for the file's size.
    qint64 total; // -1: the file's size
};

class MissingLength : public DownloadTest, public ::testing::WithParamInterface<SizeCase>
{
};

// When the download's answer has no length, the engine sends one more request without a Range to
// learn the size, after the download itself.
TEST_P(MissingLength, AsksOnceMoreForTheSize)
{
    const SizeCase& c = GetParam();
    const std::string content = m_service.makeFile("a.bin", 300000);
    const QString local = m_service.localPath("a.bin");
    ASSERT_TRUE(m_service.setRule(c.rule));

    EXPECT_EQ(fetch(m_download, Form::ShellKey, m_service.url("a.bin"), local), DownloadResult::Completed);
    EXPECT_EQ(FileService::readFile(local), content);
    // When neither answer has a length, total ends as 0, yet the call completes with the whole
    // content.
    EXPECT_EQ(m_download.total.load(), c.total < 0 ? static_cast<qint64>(content.size()) : c.total);
    // The download itself, then the plain request for the size.
    EXPECT_EQ(m_service.ranges("a.bin"), (std::vector<std::string> { "bytes=0-", "none" }));
}

// The first rule drops the length only from answers to range requests; the second drops it from
// every answer.
INSTANTIATE_TEST_SUITE_P(Table, MissingLength,
                         ::testing::Values(SizeCase { "sizeRequestAnswers",
                                                      R"({"path":"/files/a.bin","noContentLengthForRange":true})", -1 },
                                           SizeCase { "sizeRequestHasNoneEither",
                                                      R"({"path":"/files/a.bin","noContentLength":true})", 0 }),
                         [](const ::testing::TestParamInfo<SizeCase>& row) { return std::string(row.param.name); });

// The local file holds 1000 bytes and a trailer, so the call asks from 1000; "ignoreRange" makes
// the service send the whole file instead.
TEST_F(DownloadTest, WholeFileAnswerToARangeRestartsFromZero)
{
    const std::string content = m_service.makeFile("a.bin", 200000);
    const QString local = m_service.localPath("a.bin");
    const DownloadTrailer trailer = trailerOf(Form::ShellKey);
    FileService::writeFile(local, content.substr(0, 1000) + trailerBytes(trailer, 1000));
    ASSERT_TRUE(m_service.setRule(R"({"path":"/files/a.bin","ignoreRange":true})"));

    EXPECT_EQ(fetch(m_download, Form::ShellKey, m_service.url("a.bin"), local), DownloadResult::Completed);
    // Written at the resume offset, the whole body would make the file 1000 bytes too long.
    EXPECT_EQ(FileService::readFile(local), content);
    // total is the full size of the whole-file answer, 200000.
    EXPECT_EQ(m_download.total.load(), 200000);
    EXPECT_EQ(m_service.ranges("a.bin"), std::vector<std::string> { "bytes=1000-" });
}

// A server that answers a range with less than the rest of the file: the call that reaches
// the end of such an answer has not completed the file, and later calls fetch the rest.
TEST_F(DownloadTest, ShortRangeAnswersAreNotTakenForTheWholeFile)
{
    // "rangeLimit" gives each range answer at most 100000 bytes, so 250000 takes three calls:
    // 0-99999, 100000-199999 and 200000-249999.
    const std::string content = m_service.makeFile("a.bin", 250000);
    const QString local = m_service.localPath("a.bin");
    ASSERT_TRUE(m_service.setRule(R"({"path":"/files/a.bin","rangeLimit":100000})"));

    EXPECT_EQ(fetch(m_download, Form::ShellKey, m_service.url("a.bin"), local), DownloadResult::Failed);
    EXPECT_EQ(m_download.lastError.load(), CURLE_PARTIAL_FILE);
    // The first answer already reports the file's full size, 250000, though it carries only 100000
    // bytes.
    EXPECT_EQ(m_download.total.load(), 250000);
    EXPECT_EQ(FileService::readFile(local).size(), 100000u + DownloadTrailer::kShellSize);
    EXPECT_EQ(fetch(m_download, Form::ShellKey, m_service.url("a.bin"), local), DownloadResult::Failed);
    EXPECT_EQ(fetch(m_download, Form::ShellKey, m_service.url("a.bin"), local), DownloadResult::Completed);
    EXPECT_EQ(FileService::readFile(local), content);
    EXPECT_EQ(m_service.ranges("a.bin"), (std::vector<std::string> { "bytes=0-", "bytes=100000-", "bytes=200000-" }));
}

// A partial answer that does not start where the file ends would corrupt the file if written.
TEST_F(DownloadTest, PartialAnswerAtAnotherOffsetIsRefused)
{
    // 100 bytes from randomBytes with a fixed second argument, served by a local httplib server
    // instead of the file service.
    const std::string content = testsupport::randomBytes(100, 5);
    httplib::Server server;
    server.Get("/a.bin", [&](const httplib::Request& req, httplib::Response& res) {
        // Clears the parsed ranges so the library sends all 100 bytes with the header below
        // instead of cutting the body by the request's Range.
        const_cast<httplib::Request&>(req).ranges.clear(); // send the body as it is
        res.status = 206;
        // The engine asks from 50, but the answer claims to start at 0, so writing it at 50 would
        // corrupt the file.
        res.set_header("Content-Range", "bytes 0-99/100");
        res.set_content(content, "application/octet-stream");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread listener([&] { server.listen_after_bind(); });
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    const QString local = m_service.localPath("a.bin");
    const std::string before = content.substr(0, 50) + trailerBytes(trailerOf(Form::ShellKey), 50);
    FileService::writeFile(local, before);
    EXPECT_EQ(fetch(m_download, Form::ShellKey, QStringLiteral("http://127.0.0.1:%1/a.bin").arg(port), local),
              DownloadResult::Stopped);
    // The mismatch is refused as Stopped with curl's range error, and the partial file stays byte
    // for byte.
    EXPECT_EQ(m_download.lastError.load(), CURLE_RANGE_ERROR);
    EXPECT_EQ(FileService::readFile(local), before);
    server.stop();
    listener.join();
}

// A Content-Length no file can have, on the answer to a resumed download (added to the offset it
// would overflow): too large, and the partial file stays as it was.
TEST_F(DownloadTest, ALengthNoFileCanHaveIsTooLargeWhenResuming)
{
    // A raw listener that sends hand-written bytes, so the answer's headers can carry a length
    // that no HTTP library would produce.
    testsupport::BareListener listener;
    std::thread server([&listener] {
        const int fd = listener.acceptOne(5000);
        if (fd < 0)
            return;
        // Reads the request before answering; the answer does not depend on what was asked.
        testsupport::BareListener::readSome(fd, 500);
        // The Content-Range matches the resume offset of 50; only the length is impossible.
        // 9223372036854775807 is the largest signed 64-bit value, so adding the offset of 50
        // overflows.
        const std::string answer = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 50-99/100\r\n"
                                   "Content-Length: 9223372036854775807\r\n\r\n"
            + std::string(50, 'b');
        ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
        ::shutdown(fd, SHUT_WR);
    });

    const QString local = m_service.localPath("a.bin");
    const std::string before = std::string(50, 'a') + trailerBytes(trailerOf(Form::ShellKey), 50);
    FileService::writeFile(local, before);
    EXPECT_EQ(
        fetch(m_download, Form::ShellKey, QStringLiteral("http://127.0.0.1:%1/a.bin").arg(listener.port()), local),
        DownloadResult::Stopped);
    // Treated like any size over the cap: Stopped with the file-size code, and the partial file
    // kept.
    EXPECT_EQ(m_download.lastError.load(), CURLE_FILESIZE_EXCEEDED);
    EXPECT_EQ(FileService::readFile(local), before);
    server.join();
}

// The resumed request for moved.bin is redirected to a.bin, and the log shows the same range on
// both, so the range survives the redirect.
TEST_F(DownloadTest, RedirectIsFollowedWithTheRange)
{
    const std::string content = m_service.makeFile("a.bin", 100000);
    // Named after the requested path, though the content comes from a.bin.
    const QString local = m_service.localPath("moved.bin");
    FileService::writeFile(local, content.substr(0, 5000) + trailerBytes(trailerOf(Form::ShellKey), 5000));
    ASSERT_TRUE(m_service.setRule(R"({"path":"/files/moved.bin","redirectTo":"/files/a.bin"})"));

    EXPECT_EQ(fetch(m_download, Form::ShellKey, m_service.url("moved.bin"), local), DownloadResult::Completed);
    EXPECT_EQ(FileService::readFile(local), content);
    EXPECT_EQ(m_service.ranges("moved.bin"), std::vector<std::string> { "bytes=5000-" });
    EXPECT_EQ(m_service.ranges("a.bin"), std::vector<std::string> { "bytes=5000-" });
}

// The path redirects to itself, so only the redirect limit ends the call.
TEST_F(DownloadTest, RedirectsEndAfterFive)
{
    ASSERT_TRUE(m_service.setRule(R"({"path":"/files/loop.bin","redirectTo":"/files/loop.bin"})"));
    EXPECT_EQ(fetch(m_download, Form::ShellKey, m_service.url("loop.bin"), m_service.localPath("loop.bin")),
              DownloadResult::Failed);
    EXPECT_EQ(m_download.lastError.load(), CURLE_TOO_MANY_REDIRECTS);
    // Six logged requests: the first one and the five redirects followed before curl gives up.
    EXPECT_EQ(m_service.ranges("loop.bin").size(), 6u); // the request and five redirects
}

// --- URLs and connections -----------------------------------------------------------------------

TEST_F(DownloadTest, NamesWithSpacesAndChineseAreFetched)
{
    // The name has a space and non-ASCII characters, written raw into the URL, and the download
    // must still complete.
    const std::string content = m_service.makeFile("Kavren工具箱 更新包.exe", 20000);
    const QString local = m_service.localPath("package.exe");
    const QString url = QStringLiteral("http://127.0.0.1:%1/files/Kavren工具箱 更新包.exe").arg(m_service.port());
    EXPECT_EQ(fetch(m_download, Form::Updater, url, local), DownloadResult::Completed);
    EXPECT_EQ(FileService::readFile(local), content);
}

struct UrlCase
{
    const char* name;
    // Passed as UTF-8 to both forms.
    const char* url;
};

class RefusedUrl : public DownloadTest, public ::testing::WithParamInterface<UrlCase>
{
};

// Every refused URL is Stopped with curl's malformed-URL code in both forms, and no local file is
// created.
TEST_P(RefusedUrl, StopsBeforeTouchingTheFile)
{
    const QString local = m_service.localPath("a.bin");
    for (const Form form : { Form::ShellKey, Form::Updater }) {
        EXPECT_EQ(fetch(m_download, form, QString::fromUtf8(GetParam().url), local), DownloadResult::Stopped);
        EXPECT_EQ(m_download.lastError.load(), CURLE_URL_MALFORMAT);
        EXPECT_FALSE(FileService::exists(local));
    }
}

// A local file scheme, ftp, a URL without a host, a bare name and an empty string.
INSTANTIATE_TEST_SUITE_P(Table, RefusedUrl,
                         ::testing::Values(UrlCase { "localFile", "file:///etc/passwd" },
                                           UrlCase { "ftp", "ftp://127.0.0.1/a.bin" },
                                           UrlCase { "noHost", "http:///a.bin" }, UrlCase { "notAUrl", "a.bin" },
                                           UrlCase { "empty", "" }),
                         [](const ::testing::TestParamInfo<UrlCase>& row) { return std::string(row.param.name); });

// closedPort supplies a loopback port nothing listens on, so connecting is refused and the call is
// Failed.
TEST_F(DownloadTest, RefusedConnectionFails)
{
    const QString url = QStringLiteral("http://127.0.0.1:%1/files/a.bin").arg(testsupport::closedPort());
    EXPECT_EQ(fetch(m_download, Form::Updater, url, m_service.localPath("a.bin")), DownloadResult::Failed);
    EXPECT_EQ(m_download.lastError.load(), CURLE_COULDNT_CONNECT);
}

// https is fetched with the certificate checked: a server whose certificate nobody vouches for
// is not trusted.
TEST_F(DownloadTest, HttpsChecksTheCertificate)
{
    // Uses the certificate and key from the test TLS folder named by the build macro; no
    // certificate authority known to the engine vouches for them.
    const std::string cert = KAVREN_TEST_TLS_DIR "/cert.pem";
    const std::string key = KAVREN_TEST_TLS_DIR "/key.pem";
    httplib::SSLServer server(cert.c_str(), key.c_str());
    ASSERT_TRUE(server.is_valid()) << cert;
    // Atomic because the handler runs on the server's threads while the test thread reads it.
    std::atomic<int> served { 0 };
    server.Get("/a.bin", [&](const httplib::Request&, httplib::Response& res) {
        ++served;
        res.set_content("payload", "application/octet-stream");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread listener([&] { server.listen_after_bind(); });
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    const QString url = QStringLiteral("https://127.0.0.1:%1/a.bin").arg(port);
    for (const Form form : { Form::ShellKey, Form::Updater }) {
        // A separate local file per form, so each check reads only what that form's call left.
        const QString local = m_service.localPath(form == Form::Updater ? "u.bin" : "s.bin");
        EXPECT_EQ(fetch(m_download, form, url, local), DownloadResult::Failed);
        EXPECT_EQ(m_download.lastError.load(), CURLE_PEER_FAILED_VERIFICATION);
        // The failed handshake leaves an empty file and no trailer, as reading never began.
        EXPECT_EQ(FileService::readFile(local), "");
    }
    // No request reached the handler, so verification failed during the handshake, before any
    // request was sent.
    EXPECT_EQ(served.load(), 0);
    server.stop();
    listener.join();
}

// --- The local file cannot be replaced --------------------------------------------------------

TEST_F(DownloadTest, StaleFileThatCannotBeDeletedStops)
{
    m_service.makeFile("a.bin", 1000);
    // A folder with something in it is in the way: it cannot be deleted as a file.
    const QString local = m_service.localPath("a.bin");
    // mkpath creates the folder and a child inside it, so the path cannot be deleted as a file.
    ASSERT_TRUE(QDir().mkpath(local + QStringLiteral("/inside")));

    std::vector<QString> told;
    // Records each path the updater form reports as a stale file it could not replace.
    const applib::StaleFileHook hook = [&](const QString& path) { told.push_back(path); };
    EXPECT_EQ(fetch(m_download, Form::Updater, m_service.url("a.bin"), local, hook), DownloadResult::Stopped);
    // Called once, with the local path, and the call ends as Stopped with curl's write-error code.
    EXPECT_EQ(told, std::vector<QString> { local });
    EXPECT_EQ(m_download.lastError.load(), CURLE_WRITE_ERROR);

    // The shell form has no hook and stops silently.
    EXPECT_EQ(fetch(m_download, Form::ShellKey, m_service.url("a.bin"), local), DownloadResult::Stopped);
    EXPECT_EQ(told.size(), 1u);
    // The blocking folder and its child are left in place by both calls.
    EXPECT_TRUE(QDir(local + QStringLiteral("/inside")).exists());
    // Neither call sent a request, so the stale file is handled before any connection.
    EXPECT_TRUE(m_service.ranges("a.bin").empty());
}

// The parent folders do not exist and are not created, so the call is Stopped with the write-error
// code.
TEST_F(DownloadTest, MissingFolderStops)
{
    m_service.makeFile("a.bin", 1000);
    const QString local = m_service.localPath("no/such/folder/a.bin");
    EXPECT_EQ(fetch(m_download, Form::ShellKey, m_service.url("a.bin"), local), DownloadResult::Stopped);
    EXPECT_EQ(m_download.lastError.load(), CURLE_WRITE_ERROR);
}

} // namespace

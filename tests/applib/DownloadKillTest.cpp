// The engine in a process of its own, killed with SIGKILL: at random moments, and right before
// each of its writes in turn. Every later call resumes from the right bytes, never before what
// the file's last finished trailer recorded, and the download ends with the served bytes. A
// write that fails part-way still leaves a file that resumes.
#include "applib/DownloadResult.h"
#include "applib/DownloadTrailer.h"
#include "tests/applib/FileService.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <thread>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using applib::DownloadTrailer;
using testsupport::FileService;

const char kKey[] = "3.0.1";

DownloadTrailer shellTrailer()
{
    return DownloadTrailer::shell(QString::fromLatin1(kKey));
}

// The offsets of "bytes=N-" ranges.
std::vector<long long> offsetsOf(const std::vector<std::string>& ranges)
{
    std::vector<long long> offsets;
    for (const auto& range : ranges)
        offsets.push_back(range.rfind("bytes=", 0) == 0 ? std::stoll(range.substr(6)) : -1);
    return offsets;
}

bool endsInTrailer(const std::string& file)
{
    const DownloadTrailer trailer = shellTrailer();
    const auto size = static_cast<size_t>(trailer.size());
    return file.size() >= size && trailer.matches(QByteArray::fromStdString(file.substr(file.size() - size)));
}

pid_t startProbe(const std::string& url, const std::string& path)
{
    return testsupport::spawnProgram({ KAVREN_DOWNLOAD_PROBE, url, path, kKey });
}

TEST(DownloadKill, ResumesAfterEveryKillAndEndsWithTheRightBytes)
{
    FileService service;
    ASSERT_TRUE(service.ok());
    const std::string content = service.makeFile("big.bin", 24 * 1024 * 1024);
    // About 1 MiB a second, so that twenty kills end well before the file does.
    ASSERT_TRUE(service.setRule(R"({"path":"/files/big.bin","throttle":1048576})"));
    const std::string url = service.url("big.bin").toStdString();
    const QString local = service.localPath("big.bin");

    const unsigned seed = std::random_device()();
    SCOPED_TRACE("kill moments seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> moment(150, 900);
    // Whether the file had a trailer after each kill.
    std::vector<bool> trailerAfter;
    for (int kill = 0; kill < 20; ++kill) {
        const pid_t pid = startProbe(url, local.toStdString());
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(moment(random)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status)) << "the probe ended on its own before kill " << kill;
        trailerAfter.push_back(endsInTrailer(FileService::readFile(local)));
        // Once a trailer has reached the file, no kill leaves the file without one.
        if (kill > 0 && trailerAfter[kill - 1]) {
            EXPECT_TRUE(trailerAfter[kill]) << "kill " << kill << " left a file without its trailer";
        }
    }

    // Full speed for the rest.
    service.clearRules();
    const pid_t last = startProbe(url, local.toStdString());
    ASSERT_GT(last, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(last, &status, 0), last);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2); // Completed

    const std::vector<long long> offsets = offsetsOf(service.ranges("big.bin"));
    ASSERT_EQ(offsets.size(), 21u);
    EXPECT_EQ(offsets.front(), 0);
    // A kill takes back nothing that a finished trailer recorded: each call resumes at or after
    // where the call before it began, and above byte 0 once a kill has left a trailer.
    int resumed = 0;
    for (size_t call = 1; call < offsets.size(); ++call) {
        EXPECT_GE(offsets[call], offsets[call - 1]) << "call " << call;
        EXPECT_LT(offsets[call], static_cast<long long>(content.size())) << "call " << call;
        if (trailerAfter[call - 1]) {
            EXPECT_GT(offsets[call], 0) << "call " << call << " started again although the file had a trailer";
        }
        if (offsets[call] > 0)
            ++resumed;
    }
    std::printf("%d of %zu calls resumed after a kill\n", resumed, offsets.size());
    EXPECT_GE(resumed, 10) << "too few calls resumed after a kill";
    // Byte for byte: a resume from a wrong offset or from corrupt bytes shows here.
    EXPECT_TRUE(FileService::readFile(local) == content) << "the final file differs from the served one";
}

// One pwrite64 of the probe as strace shows it (-xx -s 44: the first 44 bytes in hex, which
// holds a whole trailer); the call that the kill stops shows "= ?".
struct TracedWrite
{
    std::string head;
    long long size = 0;
    long long offset = 0;
    bool done = false;
};

std::vector<TracedWrite> readTrace(const std::string& path)
{
    static const std::regex line(
        R"re(^pwrite64\(\d+, "((?:\\x[0-9a-f]{2})*)"(?:\.\.\.)?, (\d+), (\d+)\) = (\d+|\?))re");
    std::vector<TracedWrite> writes;
    std::ifstream in(path);
    std::string text;
    while (std::getline(in, text)) {
        std::smatch match;
        if (!std::regex_search(text, match, line))
            continue;
        TracedWrite write;
        const std::string hex = match[1];
        for (size_t i = 0; i + 3 < hex.size(); i += 4)
            write.head += static_cast<char>(std::stoi(hex.substr(i + 2, 2), nullptr, 16));
        write.size = std::stoll(match[2]);
        write.offset = std::stoll(match[3]);
        write.done = match[4] != "?" && std::stoll(match[4]) == write.size;
        writes.push_back(write);
    }
    return writes;
}

// The probe under strace, killed on entering its `nth` pwrite64 (which then does not happen),
// its writes logged to tracePath. The exit status: 128 + 9 when it was killed.
int runProbeKilledAtWrite(const std::string& url, const std::string& path, int nth, const std::string& tracePath)
{
    std::vector<std::string> args { "strace", "-qq", "-xx", "-s", "44", "-o", tracePath, "-e", "trace=pwrite64", "-e",
                                    "inject=pwrite64:signal=KILL:when=" + std::to_string(nth),
                                    // A traced process cannot check itself for leaks; in a
                                    // sanitizer build that check would fail every run.
                                    "-E", "ASAN_OPTIONS=detect_leaks=0", KAVREN_DOWNLOAD_PROBE, url, path, kKey };
    return testsupport::waitForExit(testsupport::spawnProgram(args));
}

bool straceCanKill()
{
    return testsupport::waitForExit(
               testsupport::spawnProgram({ "strace", "-qq", "-o", "/dev/null", "-e", "trace=none", "true" }))
        == 0;
}

struct StartCase
{
    const char* name;
    // Payload the local file holds, with its trailer, before each killed call; -1: no file.
    long long resumableFrom;
};

class KilledBeforeEachWrite : public ::testing::TestWithParam<StartCase>
{
};

// The same download, killed before its first write, then before its second, and so on until it
// completes: after each kill, a plain call resumes at or after the payload that the last
// finished trailer recorded (from byte 0 only while no trailer was finished) and completes
// the file with the served bytes.
TEST_P(KilledBeforeEachWrite, ResumesNeverBeforeTheLastFinishedTrailer)
{
    if (!straceCanKill())
        GTEST_SKIP() << "strace is missing or may not trace here: it places the kills";
    FileService service;
    ASSERT_TRUE(service.ok());
    // Two full blocks and a few bytes, so that kills land in a block that replaces a trailer.
    const std::string content = service.makeFile("a.bin", 2 * 1024 * 1024 + 5000);
    const std::string url = service.url("a.bin").toStdString();
    const QString local = service.localPath("a.bin");
    const std::string tracePath = service.root() + "/trace.txt";
    const DownloadTrailer trailer = shellTrailer();
    const long long from = GetParam().resumableFrom;

    size_t calls = 0;
    for (int nth = 1;; ++nth) {
        SCOPED_TRACE("killed before write " + std::to_string(nth));
        ASSERT_LT(nth, 1000) << "the download never completed";
        if (from < 0)
            ::unlink(QFile::encodeName(local).constData());
        else
            FileService::writeFile(local,
                                   content.substr(0, static_cast<size_t>(from)) + trailer.bytes(from).toStdString());

        const int killedCall = runProbeKilledAtWrite(url, local.toStdString(), nth, tracePath);
        ++calls;
        if (killedCall == 2)
            break; // it completed before its nth write
        ASSERT_EQ(killedCall, 128 + SIGKILL);
        // What the file had promised when the kill came: the last trailer written at the
        // position it records.
        long long promised = std::max(from, 0LL);
        for (const TracedWrite& write : readTrace(tracePath)) {
            if (write.done && write.size == trailer.size() && write.head == trailer.bytes(write.offset).toStdString())
                promised = write.offset;
        }

        const pid_t next = startProbe(url, local.toStdString());
        ASSERT_GT(next, 0);
        EXPECT_EQ(testsupport::waitForExit(next), 2); // Completed
        ++calls;
        const std::vector<long long> offsets = offsetsOf(service.ranges("a.bin"));
        ASSERT_EQ(offsets.size(), calls);
        EXPECT_GE(offsets.back(), promised);
        EXPECT_TRUE(FileService::readFile(local) == content) << "resumed at " << offsets.back();
    }
    EXPECT_GT(calls, 8u) << "too few writes to kill the download at";
}

INSTANTIATE_TEST_SUITE_P(Table, KilledBeforeEachWrite,
                         ::testing::Values(StartCase { "fromNoFile", -1 },
                                           // Its trailer lies across a page boundary.
                                           StartCase { "fromResumableFile", 1024 * 1024 - 20 }),
                         [](const ::testing::TestParamInfo<StartCase>& row) { return std::string(row.param.name); });

// The probe with a file size limit: writes past `limit` bytes fail as on a full disk. Its
// report line goes to `reportPath`.
pid_t startProbeWithFileLimit(const std::string& url, const std::string& path, rlim_t limit,
                              const std::string& reportPath)
{
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    const int report = ::open(reportPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(report, STDOUT_FILENO);
    std::signal(SIGXFSZ, SIG_IGN); // a failing write, not a signal
    const rlimit cap { limit, limit };
    ::setrlimit(RLIMIT_FSIZE, &cap);
    ::execl(KAVREN_DOWNLOAD_PROBE, KAVREN_DOWNLOAD_PROBE, url.c_str(), path.c_str(), kKey, static_cast<char*>(nullptr));
    ::_exit(127);
}

TEST(DownloadWriteFailure, AFullDiskStopsTheCallAndLeavesAFileThatResumes)
{
    FileService service;
    ASSERT_TRUE(service.ok());
    const std::string content = service.makeFile("a.bin", 3 * 1024 * 1024);
    // Slow enough that blocks of about 200 KB reach the file before the limit is hit.
    ASSERT_TRUE(service.setRule(R"({"path":"/files/a.bin","throttle":1048576,"uses":1})"));
    const std::string url = service.url("a.bin").toStdString();
    const QString local = service.localPath("a.bin");

    const std::string reportPath = service.root() + "/report.txt";
    // The limit stands in for a full disk: the call stops at once instead of retrying.
    EXPECT_EQ(testsupport::waitForExit(startProbeWithFileLimit(url, local.toStdString(), 700000, reportPath)),
              0); // Stopped
    const std::string partial = FileService::readFile(local);
    ASSERT_GT(partial.size(), 40u);
    const size_t payload = partial.size() - 40;
    EXPECT_GT(payload, 0u);
    // Result, lastError (out of space), received (what the file holds), total.
    EXPECT_EQ(FileService::readFile(QString::fromStdString(reportPath)),
              "0 " + std::to_string(applib::kOutOfSpaceError) + " " + std::to_string(payload) + " "
                  + std::to_string(content.size()) + "\n");
    EXPECT_LE(partial.size(), 700000u);
    EXPECT_EQ(partial.substr(0, payload), content.substr(0, payload));
    EXPECT_EQ(partial.substr(payload, 19), std::string("MyFileDownLoadInfo", 19));

    const pid_t rest = startProbe(url, local.toStdString());
    ASSERT_GT(rest, 0);
    EXPECT_EQ(testsupport::waitForExit(rest), 2); // Completed
    EXPECT_TRUE(FileService::readFile(local) == content);
    EXPECT_EQ(service.ranges("a.bin"),
              (std::vector<std::string> { "bytes=0-", "bytes=" + std::to_string(payload) + "-" }));
}

} // namespace

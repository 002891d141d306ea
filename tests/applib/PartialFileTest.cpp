// The partial file under a kill at every moment of its writes. A process that is killed stops
// between two writes, or inside a long write at a page boundary (the kernel copies whole pages
// and checks for a fatal signal between them); the file must then resume at an offset whose
// bytes are the right payload, and never before the payload that a finished trailer recorded.
#include "applib/PartialFile.h"
#include "tests/applib/FileService.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using applib::DownloadTrailer;
using applib::PartialFile;
using testsupport::FileService;

constexpr qint64 kPage = PartialFile::kPageBytes;

struct Write
{
    qint64 offset;
    std::string bytes;
};

// Thrown by the writer when the process "dies": nothing of PartialFile runs after it.
struct Killed
{
};

// Passes writes to the file until `budget` bytes have gone through, then dies. The write that
// reaches the budget is cut there, as the kernel cuts one at a page boundary. It keeps the
// payload length that the last finished trailer recorded at its own position: what the file
// had promised when the process died.
class KillingWriter
{
public:
    KillingWriter(qint64 budget, qint64 promised, const DownloadTrailer& form)
        : m_budget(budget)
        , m_promised(promised)
        , m_form(form)
    {
    }

    qint64 promised() const { return m_promised; }

    PartialFile::Writer writer()
    {
        return [this](int fd, const char* data, qint64 size, qint64 offset) -> qint64 {
            if (m_budget <= 0)
                throw Killed();
            const qint64 allowed = std::min(size, m_budget);
            const ssize_t done = ::pwrite(fd, data, static_cast<size_t>(allowed), offset);
            if (done > 0)
                m_budget -= done;
            if (done == size && QByteArray(data, static_cast<qsizetype>(size)) == m_form.bytes(offset))
                m_promised = offset;
            return done;
        };
    }

private:
    qint64 m_budget;
    qint64 m_promised;
    DownloadTrailer m_form;
};

struct KillCase
{
    const char* name;
    bool updater;
    // Payload the file holds, with its trailer, before the call; -1: no file.
    qint64 resumedFrom;
    // Payload the call receives, in pieces of this size, before it suspends.
    qint64 received;
    qint64 pieceSize;
};

class KillAtAnyMoment : public ::testing::TestWithParam<KillCase>
{
protected:
    DownloadTrailer trailer() const
    {
        return GetParam().updater ? DownloadTrailer::updater() : DownloadTrailer::shell(QStringLiteral("3.0.1"));
    }

    qint64 start() const { return std::max<qint64>(GetParam().resumedFrom, 0); }

    // The file as it is before the call.
    void prepare(const QString& path) const
    {
        ::unlink(QFile::encodeName(path).constData());
        if (GetParam().resumedFrom < 0)
            return;
        const QByteArray tail = trailer().bytes(start());
        FileService::writeFile(path, m_content.substr(0, static_cast<size_t>(start())) + tail.toStdString());
    }

    // One call: open, receive the payload, suspend. Throws Killed when the writer dies.
    void run(const QString& path, const PartialFile::Writer& writer) const
    {
        PartialFile file(path, trailer(), writer);
        ASSERT_EQ(file.open(),
                  GetParam().resumedFrom < 0 ? PartialFile::OpenResult::Fresh : PartialFile::OpenResult::Resumed);
        ASSERT_EQ(file.length(), start());
        for (qint64 at = start(); at < start() + GetParam().received; at += GetParam().pieceSize) {
            const qint64 size = std::min(GetParam().pieceSize, start() + GetParam().received - at);
            ASSERT_TRUE(file.append(m_content.data() + at, size));
        }
        ASSERT_TRUE(file.suspend());
    }

    QTemporaryDir m_dir;
    const std::string m_content = testsupport::randomBytes(6 * 1024 * 1024, 3);
};

TEST_P(KillAtAnyMoment, ResumesFromRightBytesNeverBeforeTheLastTrailer)
{
    const QString path = m_dir.filePath(QStringLiteral("part.bin"));
    const DownloadTrailer form = trailer();

    // The call without a kill, with every write recorded.
    std::vector<Write> writes;
    prepare(path);
    run(path, [&](int fd, const char* data, qint64 size, qint64 offset) {
        writes.push_back({ offset, std::string(data, static_cast<size_t>(size)) });
        return static_cast<qint64>(::pwrite(fd, data, static_cast<size_t>(size), offset));
    });
    ASSERT_FALSE(HasFailure());
    const qint64 end = start() + GetParam().received;
    ASSERT_EQ(FileService::readFile(path),
              m_content.substr(0, static_cast<size_t>(end)) + form.bytes(end).toStdString());

    // The kill moments: before each write, and at each page boundary inside it (a sample of
    // them in long writes), counted in bytes written.
    std::vector<qint64> budgets;
    qint64 before = 0;
    for (const Write& write : writes) {
        const qint64 size = static_cast<qint64>(write.bytes.size());
        std::vector<qint64> cuts { 0 };
        for (qint64 boundary = (write.offset / kPage + 1) * kPage; boundary < write.offset + size; boundary += kPage)
            cuts.push_back(boundary - write.offset);
        if (cuts.size() > 6)
            cuts = { 0, cuts[1], cuts[2], cuts[cuts.size() / 2], cuts[cuts.size() - 2], cuts.back() };
        for (const qint64 cut : cuts)
            budgets.push_back(before + cut);
        before += size;
    }

    for (const qint64 budget : budgets) {
        SCOPED_TRACE("killed after " + std::to_string(budget) + " bytes written");
        prepare(path);
        KillingWriter killer(budget, GetParam().resumedFrom < 0 ? 0 : start(), form);
        bool killed = false;
        try {
            run(path, killer.writer());
        } catch (const Killed&) {
            killed = true;
        }
        ASSERT_TRUE(killed);
        const std::string left = FileService::readFile(path);

        PartialFile next(path, form);
        const PartialFile::OpenResult opened = next.open();
        if (killer.promised() == 0 && opened == PartialFile::OpenResult::Fresh)
            continue; // no trailer had been finished: starting again from byte 0 loses nothing
        ASSERT_TRUE(opened == PartialFile::OpenResult::Resumed)
            << "the file starts again although a finished trailer had recorded " << killer.promised();
        const qint64 resumeAt = next.length();
        EXPECT_GE(resumeAt, killer.promised());
        ASSERT_LE(resumeAt, static_cast<qint64>(left.size()));
        EXPECT_TRUE(left.compare(0, static_cast<size_t>(resumeAt), m_content, 0, static_cast<size_t>(resumeAt)) == 0)
            << "the payload before the resume offset " << resumeAt << " is not the downloaded one";
        // What open() leaves is the described format: exactly the payload and its trailer.
        EXPECT_TRUE(FileService::readFile(path)
                    == left.substr(0, static_cast<size_t>(resumeAt)) + form.bytes(resumeAt).toStdString());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, KillAtAnyMoment,
                         ::testing::Values(
                             // Blocks fill up (1 MiB) and the rest is written when the call stops.
                             KillCase { "freshFile", false, -1, 2 * PartialFile::kBlockBytes + 70000, 65536 },
                             KillCase { "resumedFile", false, 5000, 2 * PartialFile::kBlockBytes + 3000, 100000 },
                             // The old trailer lies across a page boundary; the block that replaces it is short.
                             KillCase { "resumedTrailerAcrossPages", false, 3 * kPage - 20, 500, 500 },
                             // Where a full block would end, the new trailer would lie across a page boundary.
                             KillCase { "updaterFormBlockEndsAcrossPages", true, 2 * kPage - 42,
                                        PartialFile::kBlockBytes + 123, 4096 }),
                         [](const ::testing::TestParamInfo<KillCase>& row) { return std::string(row.param.name); });

// Page-cache folios take their size from the writes that create them, and large ones are slow
// to fill on a virtual machine that hands free memory back to its host: every write, however
// the blocks and the resume offset fall, stays within one aligned slice.
TEST(PartialFileWrites, StayWithinOneAlignedSliceEach)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("part.bin"));
    const std::string content = testsupport::randomBytes(3 * PartialFile::kBlockBytes, 4);
    const DownloadTrailer trailer = DownloadTrailer::shell(QStringLiteral("3.0.1"));
    for (const qint64 resumedFrom : { qint64(-1), qint64(12345) }) {
        SCOPED_TRACE("resumed from " + std::to_string(resumedFrom));
        const qint64 start = std::max<qint64>(resumedFrom, 0);
        ::unlink(QFile::encodeName(path).constData());
        if (resumedFrom >= 0)
            FileService::writeFile(path,
                                   content.substr(0, static_cast<size_t>(start)) + trailer.bytes(start).toStdString());

        std::vector<std::pair<qint64, qint64>> writes; // offset, size
        PartialFile file(path, trailer, [&](int fd, const char* data, qint64 size, qint64 offset) {
            writes.emplace_back(offset, size);
            return static_cast<qint64>(::pwrite(fd, data, static_cast<size_t>(size), offset));
        });
        file.open();
        ASSERT_TRUE(file.append(content.data() + start, 2 * PartialFile::kBlockBytes + 777));
        ASSERT_TRUE(file.complete());
        EXPECT_TRUE(FileService::readFile(path)
                    == content.substr(0, static_cast<size_t>(start + 2 * PartialFile::kBlockBytes + 777)));

        qint64 payloadWritten = 0;
        for (const auto& [offset, size] : writes) {
            EXPECT_EQ(offset / PartialFile::kWriteSliceBytes, (offset + size - 1) / PartialFile::kWriteSliceBytes)
                << size << " bytes at " << offset;
            payloadWritten += size;
        }
        EXPECT_GE(payloadWritten, 2 * PartialFile::kBlockBytes);
    }
}

} // namespace

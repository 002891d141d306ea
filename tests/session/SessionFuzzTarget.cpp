// Everything that reads bytes from the network: the frame reader, the JSON parse and the member
// readers of every command, run over seeded random inputs by session_tests everywhere. The
// libFuzzer programs of a KAVREN_FUZZ build (fuzz/fuzz_session_frames, fuzz_session_commands)
// check the same readers coverage-guided.
#include "tests/session/SessionFuzzTarget.h"

#include "platform/MemberReader.h"
#include "session/Frame.h"
#include "session/FrameReader.h"
#include "session/PushMessages.h"
#include "session/SessionRecord.h"
#include "session/UpdateCheckAnswer.h"

#include <json/value.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

constexpr std::uint32_t kMaxFrame = 10240;

// Every reader of a command must take any payload.
void readAsEveryCommand(const QByteArray& payload)
{
    session::SessionRecord record;
    record.copyFrom(payload);
    session::PushMessages push;
    push.read(payload);
    session::UpdateCheckAnswer answer;
    answer.read(payload);
}

} // namespace

bool checkSessionInput(const std::uint8_t* data, std::size_t size, std::string* failure)
{
    // The first byte chooses how the rest is cut into reads, so splits get explored too.
    if (size == 0)
        return true;
    const std::size_t step = 1 + data[0] % 64;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const std::size_t length = size - 1;

    // What the stream holds, worked out apart from the reader: the frames in order, then either
    // an impossible length (at a frame boundary) or an unfinished frame.
    std::vector<QByteArray> expected;
    bool expectError = false;
    for (std::size_t at = 0; at + 4 <= length;) {
        const std::uint32_t frameLength = session::Frame::readLength(bytes + at);
        if (frameLength < 4 || frameLength > kMaxFrame) {
            expectError = true;
            break;
        }
        if (at + frameLength > length)
            break;
        expected.emplace_back(bytes + at + 4, static_cast<qsizetype>(frameLength - 4));
        at += frameLength;
    }

    session::FrameReader reader;
    std::vector<QByteArray> got;
    bool reportedError = false;
    for (std::size_t at = 0; at < length && !reportedError; at += step) {
        const std::size_t piece = at + step > length ? length - at : step;
        reader.append(bytes + at, piece);
        QByteArray payload;
        for (;;) {
            const auto status = reader.next(&payload);
            if (status == session::FrameReader::Status::ProtocolError) {
                reportedError = true;
                break;
            }
            if (status == session::FrameReader::Status::NeedMore)
                break;
            if (payload.size() > static_cast<qsizetype>(kMaxFrame - 4)) {
                *failure = "a payload longer than a frame can hold";
                return false;
            }
            got.push_back(payload);
            readAsEveryCommand(payload);
        }
        // Without a frame to take out, what stays buffered is less than one frame.
        if (!reportedError && reader.pending() >= static_cast<int>(kMaxFrame)) {
            *failure = "the receive buffer grew to " + std::to_string(reader.pending()) + " bytes";
            return false;
        }
    }
    if (got != expected) {
        *failure = "frames: " + std::to_string(got.size()) + " delivered, " + std::to_string(expected.size())
            + " in the stream (or different bytes)";
        return false;
    }
    if (reportedError != expectError) {
        *failure = expectError ? "an impossible length went unreported" : "a protocol error without cause";
        return false;
    }

    // The whole input as one payload as well: the readers must take any text.
    const QByteArray whole(bytes, static_cast<qsizetype>(length));
    Json::Value command;
    if (platform::MemberReader::parse(whole, &command))
        readAsEveryCommand(whole);
    return true;
}

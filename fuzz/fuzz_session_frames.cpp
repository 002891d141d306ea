// The session's receive buffer (session::FrameReader) against any byte stream cut into reads of
// any sizes. The first byte says how many read sizes follow, those bytes give the sizes (used in
// turn), the rest is the stream. The frames that come out must be exactly the stream's, in
// order, each within the frame limit; what stays buffered is always less than the frame at its
// head; an impossible length is reported at the frame boundary where it stands, and from then
// on the reader takes nothing and gives nothing.
#include "fuzz/FuzzSupport.h"
#include "session/Frame.h"
#include "session/FrameReader.h"
#include "session/Protocol.h"

#include <QByteArray>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using session::FrameReader;
namespace protocol = session::protocol;

// A read size from one byte: below 128 small reads (1 to 16 bytes: a header split in pieces),
// above that up to about 12 KB (several frames, or more than the largest frame, at once).
std::size_t readSize(std::uint8_t byte)
{
    return byte < 128 ? 1 + byte % 16 : 1 + static_cast<std::size_t>(byte - 128) * 97;
}

struct Stream
{
    std::vector<QByteArray> frames; // the payloads in order
    bool impossibleLength = false; // a length field that cannot be a frame follows the frames
};

// The stream's frames, worked out apart from the reader.
Stream framesOf(const char* bytes, std::size_t size)
{
    Stream stream;
    std::size_t at = 0;
    while (size - at >= static_cast<std::size_t>(protocol::kHeaderSize)) {
        const std::uint32_t length = session::Frame::readLength(bytes + at);
        if (length < static_cast<std::uint32_t>(protocol::kHeaderSize)
            || length > static_cast<std::uint32_t>(protocol::kMaxFrameSize)) {
            stream.impossibleLength = true;
            break;
        }
        if (length > size - at)
            break;
        stream.frames.emplace_back(bytes + at + protocol::kHeaderSize,
                                   static_cast<qsizetype>(length) - protocol::kHeaderSize);
        at += length;
    }
    return stream;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t sizeCount = 1 + data[0] % 8;
    if (size < 1 + sizeCount)
        return 0;
    std::vector<std::size_t> sizes;
    for (std::size_t i = 0; i < sizeCount; ++i)
        sizes.push_back(readSize(data[1 + i]));
    const char* bytes = reinterpret_cast<const char*>(data + 1 + sizeCount);
    const std::size_t length = size - 1 - sizeCount;
    const Stream expected = framesOf(bytes, length);

    FrameReader reader;
    std::vector<QByteArray> got;
    bool reported = false;
    std::size_t at = 0;
    for (std::size_t read = 0; at < length; ++read) {
        const std::size_t piece = std::min(sizes[read % sizes.size()], length - at);
        reader.append(bytes + at, piece);
        at += piece;
        if (reported) {
            FUZZ_CHECK(reader.pending() == 0, "a failed reader took " + std::to_string(reader.pending()) + " bytes");
            continue;
        }
        QByteArray payload;
        for (;;) {
            const FrameReader::Status status = reader.next(&payload);
            if (status == FrameReader::Status::ProtocolError) {
                reported = true;
                FUZZ_CHECK(reader.failed() && reader.pending() == 0, "");
                FUZZ_CHECK(reader.next(&payload) == FrameReader::Status::ProtocolError, "");
                break;
            }
            if (status == FrameReader::Status::NeedMore)
                break;
            FUZZ_CHECK(payload.size() <= protocol::kMaxPayloadSize,
                       "a payload of " + std::to_string(payload.size()) + " bytes");
            FUZZ_CHECK(got.size() < expected.frames.size(), "more frames than the stream holds");
            FUZZ_CHECK(payload == expected.frames[got.size()],
                       "frame " + std::to_string(got.size()) + " differs from the stream's");
            // Sent again, the payload is the same frame.
            const QByteArray again = session::Frame::encode(payload);
            FUZZ_CHECK(again.size() == payload.size() + protocol::kHeaderSize
                           && session::Frame::readLength(again.constData()) == static_cast<std::uint32_t>(again.size()),
                       "");
            got.push_back(payload);
        }
        if (reported)
            continue;
        // Nothing whole is left behind: what stays is less than its head frame.
        const int pending = reader.pending();
        FUZZ_CHECK(pending >= 0 && pending < protocol::kMaxFrameSize, "pending " + std::to_string(pending));
        if (pending >= protocol::kHeaderSize)
            FUZZ_CHECK(static_cast<std::uint32_t>(pending) < reader.headLength(),
                       "pending " + std::to_string(pending) + " of a frame of " + std::to_string(reader.headLength()));
        else
            FUZZ_CHECK(reader.headLength() == 0, "");
    }
    FUZZ_CHECK(got.size() == expected.frames.size(),
               std::to_string(got.size()) + " frames out of " + std::to_string(expected.frames.size()));
    FUZZ_CHECK(reported == expected.impossibleLength,
               expected.impossibleLength ? "an impossible length went unreported" : "an error without cause");
    return 0;
}

#include "tests/session/SessionFuzzTarget.h"

#include "session/Frame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

QByteArray nested(int depth)
{
    QByteArray text("{\"CommandType\":4,\"MessageList\":");
    text.append(QByteArray(depth, '['));
    text.append(QByteArray(depth, ']'));
    text.append("}\n");
    return text;
}

// Mutations of well-formed traffic: flipped bytes, cut frames, odd lengths, nested values.
TEST(SessionFuzz, SeededRandomTrafficKeepsTheReadersInvariants)
{
    const std::vector<QByteArray> seeds = {
        "{\"CommandType\":3,\"Date\":\"d\",\"LoginId\":\"l\",\"LoginResult\":true,\"Operation\":3,\"SessionId\":\"s\"}"
        "\n",
        "{\"CommandType\":4,\"MessageList\":[{\"Id\":1,\"Title\":\"t\",\"Range\":2},{\"Id\":\"x\"},null,7]}\n",
        "{\"ClientMD5\":\"\",\"LowestVersion\":{\"a\":[1,{}]},\"ValidateResult\":1e400,\"Version\":-0.0}\n",
        "{\"CommandType\":99999999999999999999999,\"Operation\":-2147483649}",
        // Nesting beyond the JSON parser's own limit, as deep as one frame can hold.
        nested(1100),
        nested(5000),
    };
    std::mt19937 random(20240611u);
    for (int round = 0; round < 4000; ++round) {
        QByteArray stream;
        const int frames = 1 + static_cast<int>(random() % 4);
        for (int f = 0; f < frames; ++f)
            stream += session::Frame::encode(seeds[random() % seeds.size()]);
        const int mutations = static_cast<int>(random() % 6);
        for (int m = 0; m < mutations && !stream.isEmpty(); ++m) {
            const auto at = static_cast<qsizetype>(random() % static_cast<unsigned>(stream.size()));
            switch (random() % 4) {
            case 0:
                stream[at] = static_cast<char>(random() & 0xFF);
                break;
            case 1:
                stream.truncate(at);
                break;
            case 2:
                stream.insert(at, QByteArray(1 + static_cast<int>(random() % 8), static_cast<char>(random() & 0xFF)));
                break;
            default:
                stream.remove(at, 1 + static_cast<qsizetype>(random() % 8));
                break;
            }
        }
        std::vector<std::uint8_t> input;
        input.push_back(static_cast<std::uint8_t>(random() & 0xFF));
        input.insert(input.end(), stream.cbegin(), stream.cend());
        std::string failure;
        ASSERT_TRUE(checkSessionInput(input.data(), input.size(), &failure)) << "round " << round << ": " << failure;
    }
}

TEST(SessionFuzz, TheOracleSeesAnImpossibleLength)
{
    // The oracle itself must notice what it claims to check: a stream whose second frame has a
    // length of 3 is reported by the reader, and the frame before it still comes out.
    QByteArray stream = session::Frame::encode("{\"CommandType\":4}\n");
    stream += QByteArray("\x03\x00\x00\x00", 4);
    std::vector<std::uint8_t> input { 0 };
    input.insert(input.end(), stream.cbegin(), stream.cend());
    std::string failure;
    EXPECT_TRUE(checkSessionInput(input.data(), input.size(), &failure)) << failure;
}

} // namespace

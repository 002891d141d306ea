// The one JSON reader (platform::JsonReader), both extents, on any bytes. It must never throw,
// must refuse any text its depth count puts beyond kMaxDepth, and whatever it does accept must
// be nested no deeper than kMaxDepth, however the text is written. A refused text leaves the
// root as it was.
#include "fuzz/FuzzSupport.h"
#include "platform/JsonReader.h"

#include <json/value.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

using platform::JsonReader;

// The deepest nesting of arrays and objects in a parsed value (a scalar is 0), without
// recursion.
int depthOf(const Json::Value& root)
{
    int deepest = 0;
    std::vector<std::pair<const Json::Value*, int>> todo { { &root, 0 } };
    while (!todo.empty()) {
        const auto [value, depth] = todo.back();
        todo.pop_back();
        if (!value->isArray() && !value->isObject())
            continue;
        deepest = std::max(deepest, depth + 1);
        for (const Json::Value& child : *value)
            todo.emplace_back(&child, depth + 1);
    }
    return deepest;
}

void check(const char* begin, const char* end, JsonReader::Extent extent)
{
    const Json::Value marker("untouched");
    Json::Value root = marker;
    bool parsed = false;
    try {
        parsed = JsonReader::parse(begin, end, &root, extent);
    } catch (...) {
        fuzz::fail(__FILE__, __LINE__, "JsonReader::parse threw", "");
    }
    const int counted = JsonReader::nestingDepth(begin, end);
    FUZZ_CHECK(counted >= 0 && counted <= JsonReader::kMaxDepth + 1, std::to_string(counted));
    if (!parsed) {
        FUZZ_CHECK(root == marker, "a refused text changed the root");
        return;
    }
    FUZZ_CHECK(counted <= JsonReader::kMaxDepth, "a text counted " + std::to_string(counted) + " deep was read");
    const int depth = depthOf(root);
    FUZZ_CHECK(depth <= JsonReader::kMaxDepth, "a value " + std::to_string(depth) + " levels deep was read");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* begin = reinterpret_cast<const char*>(data);
    check(begin, begin + size, JsonReader::Extent::WholeText);
    check(begin, begin + size, JsonReader::Extent::FirstValue);
    return 0;
}

#pragma once

#include <QByteArray>

#include <string>

namespace Json {
class Value;
}

namespace platform {

// The one reader for every JSON text the programs take in: session commands, local files,
// bridge arguments, page texts. It never throws and refuses a document nested deeper than
// kMaxDepth before the parser sees it (jsoncpp itself throws near 1,000 levels), so a hostile
// peer or file can only produce "does not parse".
class JsonReader
{
public:
    // Far beyond anything the service or our files nest (four or five levels), far below the
    // parser's own limit.
    static constexpr int kMaxDepth = 64;

    // How much of the text is taken: the first complete value (what follows it, such as a
    // trailing line feed or stray bytes, is ignored), or the whole text as one value.
    enum class Extent { FirstValue, WholeText };

    // false when the text is nested too deeply or does not parse; *root is then untouched.
    static bool parse(const char* begin, const char* end, Json::Value* root, Extent extent = Extent::WholeText);
    static bool parse(const QByteArray& text, Json::Value* root, Extent extent = Extent::WholeText);
    static bool parse(const std::string& text, Json::Value* root, Extent extent = Extent::WholeText);

    // The deepest nesting of arrays and objects in the text (strings and comments are skipped,
    // as the parser reads them), counting up to limit + 1 at most.
    static int nestingDepth(const char* begin, const char* end, int limit = kMaxDepth);
};

} // namespace platform

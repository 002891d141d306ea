/*
 * Parses JSON text with jsoncpp after a cheap scan rejects documents nested beyond kMaxDepth, so
 * deep input never reaches the recursive parser. parse() uses either the classic Reader, which
 * stops after the first complete value, or a CharReader that fails on extra text. Any exception
 * counts as a failed parse, and the output is assigned only on success.
 */
#include "platform/JsonReader.h"

#include <json/reader.h>
#include <json/value.h>

#include <exception>
#include <memory>

namespace platform {

int JsonReader::nestingDepth(const char* begin, const char* end, int limit)
{
    int depth = 0;
    int deepest = 0;
    // These flags track a string literal so brackets and quotes inside it are ignored; a backslash
    // makes the next character inert, so an escaped quote does not end the string.
    bool inString = false;
    bool escaped = false;
    for (const char* p = begin; p < end; ++p) {
        const char c = *p;
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        // Outside strings only quotes, comment openers and brackets matter: for "[{}, [[]]]" the
        // depth runs 1, 2, 1, 2, 3, 2, 1, 0 and 3 is returned.
        switch (c) {
        case '"':
            inString = true;
            break;
        case '/':
            // The parser reads comments; a quote or bracket inside one is no token, so it is
            // skipped as the parser skips it ("/*" to "*/", "//" to the line's end).
            if (p + 1 < end && p[1] == '*') {
                const char* close = p + 2;
                while (close + 1 < end && !(close[0] == '*' && close[1] == '/'))
                    ++close;
                p = close + 1 < end ? close + 1 : end - 1;
            } else if (p + 1 < end && p[1] == '/') {
                // p stops just before the line break, which the loop then reads as an ordinary
                // character.
                while (p + 1 < end && p[1] != '\n' && p[1] != '\r')
                    ++p;
            }
            break;
        case '[':
        case '{':
            if (++depth > deepest) {
                deepest = depth;
                // Stops as soon as the limit is crossed, so a huge, deeply nested text is not
                // scanned to its end; the result is then limit + 1.
                if (deepest > limit)
                    return deepest;
            }
            break;
        case ']':
        case '}':
            // Surplus closing brackets do not push the depth below zero, so "]][" still reports 1
            // and the error is left to the parser.
            if (depth > 0)
                --depth;
            break;
        default:
            break;
        }
    }
    return deepest;
}

bool JsonReader::parse(const char* begin, const char* end, Json::Value* root, Extent extent)
{
    // The depth check runs first so jsoncpp's own recursion limit, which throws, is never
    // approached.
    if (nestingDepth(begin, end) > kMaxDepth)
        return false;
    Json::Value value;
    try {
        if (extent == Extent::FirstValue) {
            // The classic reader takes the first complete value and stops there.
            Json::Reader reader;
            // The last argument turns off keeping comments, as collectComments does in the other
            // branch.
            if (!reader.parse(begin, end, value, false))
                return false;
        } else {
            Json::CharReaderBuilder builder;
            builder["collectComments"] = false;
            // failIfExtra makes anything but whitespace after the value a failure, so "{} x" is
            // refused here but accepted by the first-value branch.
            builder["failIfExtra"] = true;
            const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
            if (!reader->parse(begin, end, &value, nullptr))
                return false;
        }
    } catch (const std::exception&) {
        return false;
    }
    *root = std::move(value);
    return true;
}

bool JsonReader::parse(const QByteArray& text, Json::Value* root, Extent extent)
{
    return parse(text.constData(), text.constData() + text.size(), root, extent);
}

bool JsonReader::parse(const std::string& text, Json::Value* root, Extent extent)
{
    return parse(text.data(), text.data() + text.size(), root, extent);
}

} // namespace platform

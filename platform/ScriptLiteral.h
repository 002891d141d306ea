#pragma once

#include <QString>

namespace platform {

// Texts that go into a script the shell runs in a page travel as script string literals, never
// pasted in as they are: an app Id holding a quote stays an Id and cannot end the string and
// run script of its own.
class ScriptLiteral
{
public:
    // The text between single quotes, escaped so that the page's script receives exactly the
    // text: backslash, both quotes, line breaks (also U+2028 and U+2029, which end a line in a
    // script), other control characters, '<' (so "</script>" cannot end an inline script) and
    // unpaired surrogates.
    static QString quoted(const QString& text);
};

} // namespace platform

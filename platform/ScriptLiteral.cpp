#include "platform/ScriptLiteral.h"

namespace platform {

namespace {

void appendEscape(QString* out, char16_t c)
{
    static const char digits[] = "0123456789ABCDEF";
    out->append(QLatin1String("\\u"));
    for (int shift = 12; shift >= 0; shift -= 4)
        out->append(QLatin1Char(digits[(c >> shift) & 0xF]));
}

} // namespace

QString ScriptLiteral::quoted(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out.append(QLatin1Char('\''));
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text.at(i).unicode();
        switch (c) {
        case u'\\':
            out.append(QLatin1String("\\\\"));
            continue;
        case u'\'':
            out.append(QLatin1String("\\'"));
            continue;
        case u'"':
            out.append(QLatin1String("\\\""));
            continue;
        case u'\n':
            out.append(QLatin1String("\\n"));
            continue;
        case u'\r':
            out.append(QLatin1String("\\r"));
            continue;
        case u'\t':
            out.append(QLatin1String("\\t"));
            continue;
        case u'<':
        case u'>':
        case 0x2028:
        case 0x2029:
        case 0x7F:
            appendEscape(&out, c);
            continue;
        default:
            break;
        }
        if (c < 0x20) {
            appendEscape(&out, c);
        } else if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            out.append(text.at(i));
            out.append(text.at(++i));
        } else if (QChar::isSurrogate(c)) {
            appendEscape(&out, c);
        } else {
            out.append(text.at(i));
        }
    }
    out.append(QLatin1Char('\''));
    return out;
}

} // namespace platform

/*
 * Builds the script texts for the catalogue page's functions. Every argument goes through the
 * script-literal quoting, numbers are formatted with the C library's printf, and errorMsg carries
 * its message as the Base64 of its UTF-8 bytes.
 */
#include "applib/AppPageCalls.h"

#include "platform/ScriptLiteral.h"

#include <cstdio>

namespace applib {

namespace {

QString quoted(const QString& text)
{
    return platform::ScriptLiteral::quoted(text);
}

} // namespace

// The C library's formatting, as the page has always received it (Qt's own rounds halves
// differently).
QString AppPageCalls::percentText(double percent)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", percent);
    return QString::fromLatin1(text);
}

QString AppPageCalls::progressText(double percent, qint64 kibPerSecond)
{
    char text[96];
    // The speed is cast to long long so that it matches %lld. A percent of 12.34 and 80 KiB a
    // second give "12.3%  80 k/s".
    std::snprintf(text, sizeof text, "%.1f%%  %lld k/s", percent, static_cast<long long>(kibPerSecond));
    return QString::fromLatin1(text);
}

QString AppPageCalls::uploadsoft(const QString& id, const QString& percentText, const QString& progressText)
{
    return QStringLiteral("uploadsoft(") + quoted(id) + QLatin1Char(',') + quoted(percentText) + QLatin1Char(',')
        + quoted(progressText) + QLatin1Char(')');
}

QString AppPageCalls::uploadSuccess(const QString& id)
{
    return QStringLiteral("uploadSuccess(") + quoted(id) + QLatin1Char(')');
}

QString AppPageCalls::cancelLoad(const QString& id, int loadType)
{
    // The load type travels as a quoted string, not as a bare number. An Update cancel sends the
    // text of 2.
    return QStringLiteral("cancelLoad(") + quoted(id) + QLatin1Char(',') + quoted(QString::number(loadType))
        + QLatin1Char(')');
}

QString AppPageCalls::errorMsg(const QString& message)
{
    // The second argument is always the literal '1', whatever the message.
    return QStringLiteral("errorMsg(") + quoted(base64Utf8(message)) + QStringLiteral(",'1')");
}

QString AppPageCalls::base64Utf8(const QString& text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

} // namespace applib

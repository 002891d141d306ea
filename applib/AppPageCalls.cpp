#include "applib/AppPageCalls.h"

namespace applib {

namespace {

QString quoted(const QString& text)
{
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

} // namespace

QString AppPageCalls::percentText(double percent)
{
    return QString::asprintf("%.1f", percent);
}

QString AppPageCalls::progressText(double percent, qint64 kibPerSecond)
{
    return QString::asprintf("%.1f%%  %lld k/s", percent, static_cast<long long>(kibPerSecond));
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
    return QStringLiteral("cancelLoad(") + quoted(id) + QLatin1Char(',') + quoted(QString::number(loadType))
        + QLatin1Char(')');
}

QString AppPageCalls::errorMsg(const QString& message)
{
    return QStringLiteral("errorMsg(") + quoted(base64Utf8(message)) + QStringLiteral(",'1')");
}

QString AppPageCalls::base64Utf8(const QString& text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

} // namespace applib

#include "platform/WebAddress.h"

#include "platform/Trace.h"

namespace platform {

bool WebAddress::isWeb(const QUrl& url)
{
    const QString scheme = url.scheme();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool WebAddress::allowed(const QUrl& url, const QString& what)
{
    if (isWeb(url))
        return true;
    // Only the start of the address: a refused data: address may be long.
    Trace::event(what + QStringLiteral("-refused"), url.toString().left(200));
    return false;
}

} // namespace platform

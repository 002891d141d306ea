#pragma once

#include <QString>
#include <QUrl>

namespace platform {

// Pages are not trusted: whatever address a page hands over is shown or opened only when it is
// a web address. Local files (file:), script (javascript:), inline documents (data:) and every
// other scheme are refused, so nothing a page sends can read the user's files or run script in
// another document.
class WebAddress
{
public:
    // http or https with a host.
    static bool isWeb(const QUrl& url);
    // isWeb(); otherwise traces "<what>-refused <url>" and answers false.
    static bool allowed(const QUrl& url, const QString& what);
};

} // namespace platform

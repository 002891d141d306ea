/*
 * Owns the process's web profile and carries each page bridge call to the shell's handlers:
 * handleBridgeCall checks the frame's origin, decodes the body and runs it through the dispatcher,
 * which passes the commands on to the poster. The constructor sets up the profile and installs the
 * bridge loader in it.
 */
#include "browser/BrowserRuntime.h"

#include "browser/BridgeCall.h"
#include "browser/ClientApp.h"
#include "platform/ServiceConfig.h"
#include "platform/Trace.h"

#include <QScopeGuard>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace browser {

// m_dispatcher keeps a reference to m_poster; members are built in declaration order, and m_poster
// is declared first, so it exists when the dispatcher is made.
BrowserRuntime::BrowserRuntime(const QString& cachePath, const ScriptCommandHandlers& handlers, BrowserEvents* events,
                               double zoomFactor, QObject* parent)
    : QObject(parent)
    , m_profile(new QWebEngineProfile(QStringLiteral("kavren"), this))
    , m_events(events)
    , m_zoomFactor(zoomFactor)
    , m_serviceOrigin(QUrl(platform::ServiceConfig::baseUrl()))
    , m_poster(handlers)
    , m_dispatcher(m_poster)
{
    m_profile->setPersistentStoragePath(cachePath);
    m_profile->setCachePath(cachePath);
    m_profile->setHttpAcceptLanguage(QStringLiteral("zh-CN"));
    // Local documents never get to read other local files or send what they hold anywhere.
    m_profile->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    m_profile->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    ClientApp::install(*m_profile);
}

BrowserRuntime::~BrowserRuntime() = default;

bool BrowserRuntime::acceptsOrigin(const QUrl& securityOrigin) const
{
    const auto defaultPort = [](const QUrl& url) { return url.scheme() == QLatin1String("https") ? 443 : 80; };
    return securityOrigin.scheme() == m_serviceOrigin.scheme()
        && securityOrigin.host().compare(m_serviceOrigin.host(), Qt::CaseInsensitive) == 0
        && securityOrigin.port(defaultPort(securityOrigin)) == m_serviceOrigin.port(defaultPort(m_serviceOrigin));
}

QString BrowserRuntime::handleBridgeCall(const QUrl& securityOrigin, const QString& body)
{
    if (!acceptsOrigin(securityOrigin)) {
        platform::Trace::event(QStringLiteral("bridge-refused"), securityOrigin.toString());
        return BridgeAnswer::undefined(false).toTagged();
    }
    BridgeCall call;
    if (!BridgeCall::decode(body, &call))
        return BridgeAnswer::undefined(false).toTagged();
    ++m_callsInProgress;
    // The guard lowers the count on every way out of execute, thrown exceptions included.
    const auto callEnded = qScopeGuard([this] { --m_callsInProgress; });
    return m_dispatcher.execute(call.name, call.args).toTagged();
}

} // namespace browser

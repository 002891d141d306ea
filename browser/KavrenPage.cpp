/*
 * Receives the bridge's prompt() messages, joins split calls and hands each whole call to
 * BrowserRuntime::handleBridgeCall, whose text becomes the prompt's answer. After the marker from
 * ClientApp::bridgeMarker comes one kind character: C is a whole call, P a part buffered in
 * m_partialCall, and E the last part, which completes it. Every new window becomes a PopupCatcher.
 * Navigations outside mayNavigateTo are decided by platform::WebAddress::allowed.
 */
#include "browser/KavrenPage.h"

#include "browser/BrowserRuntime.h"
#include "browser/ClientApp.h"
#include "platform/WebAddress.h"

#include <QPointer>

namespace browser {

namespace {

// Stands in for the window a page asked for: reports the first address it is sent to and goes.
class PopupCatcher : public QWebEnginePage
{
public:
    PopupCatcher(QWebEngineProfile* profile, KavrenPage* opener)
        : QWebEnginePage(profile, opener)
        , m_opener(opener)
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        // Only the first main-frame request is reported. m_reported keeps later requests silent
        // until the deferred deletion runs, and subframe requests are refused without a report.
        if (isMainFrame && !m_reported) {
            m_reported = true;
            if (m_opener)
                emit m_opener->popupRequested(url.toString());
            // Deferred, because the engine is still inside this object's callback.
            deleteLater();
        }
        return false;
    }

private:
    QPointer<KavrenPage> m_opener;
    bool m_reported = false;
};

} // namespace

KavrenPage::KavrenPage(BrowserRuntime& runtime, QObject* parent)
    : QWebEnginePage(runtime.profile(), parent)
    , m_runtime(runtime)
{
}

bool KavrenPage::javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
                                  QString* result)
{
    const QString marker = ClientApp::bridgeMarker();
    if (!msg.startsWith(marker))
        return QWebEnginePage::javaScriptPrompt(securityOrigin, msg, defaultValue, result);
    // A message holding only the marker, or a kind other than C, P or E, reaches the last branch,
    // and the runtime gets an empty call.
    const QChar kind = msg.size() > marker.size() ? msg.at(marker.size()) : QChar();
    const QString part = msg.mid(marker.size() + 1);
    if (kind == QLatin1Char('C')) {
        // A whole call abandons any unfinished parts.
        m_partialCall.clear();
        *result = m_runtime.handleBridgeCall(securityOrigin, part);
        return true;
    }
    if (kind == QLatin1Char('P') || kind == QLatin1Char('E')) {
        if (m_partialCall.isEmpty())
            m_partialOrigin = securityOrigin;
        // A part from another origin, or one that would take the buffer past kMaxCallSize UTF-16
        // units, breaks the call. The buffer is cleared and the runtime gets an empty call, so the
        // next part starts afresh.
        const bool intact = m_partialOrigin == securityOrigin && m_partialCall.size() + part.size() <= kMaxCallSize;
        if (intact)
            m_partialCall += part;
        else
            m_partialCall.clear();
        if (kind == QLatin1Char('P') && intact) {
            result->clear();
            return true;
        }
        const QString call = intact ? m_partialCall : QString();
        m_partialCall.clear();
        *result = m_runtime.handleBridgeCall(securityOrigin, call);
        return true;
    }
    *result = m_runtime.handleBridgeCall(securityOrigin, QString());
    return true;
}

QWebEnginePage* KavrenPage::createWindow(WebWindowType)
{
    return new PopupCatcher(profile(), this);
}

bool KavrenPage::mayNavigateTo(const QUrl& url)
{
    if (url.scheme() == QLatin1String("about"))
        return url.path() == QLatin1String("blank") || url.path() == QLatin1String("srcdoc");
    return platform::WebAddress::isWeb(url);
}

bool KavrenPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (mayNavigateTo(url))
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    return platform::WebAddress::allowed(url, QStringLiteral("navigation"));
}

} // namespace browser

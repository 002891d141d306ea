#pragma once

#include <QWebEnginePage>

namespace browser {

class BrowserRuntime;

// The one page class: answers the bridge's prompt() calls (only for the service's own
// origin), turns every request for a new window into a report of its address, so no popup
// window is ever opened, and lets frames navigate to web addresses only (see
// platform::WebAddress). A page's own prompt() without our marker keeps the normal box.
class KavrenPage : public QWebEnginePage
{
    Q_OBJECT
public:
    KavrenPage(BrowserRuntime& runtime, QObject* parent = nullptr);

    // Whether a frame may go to the address: http and https, and the empty documents a frame
    // starts with (about:blank, about:srcdoc), which carry nothing from outside.
    static bool mayNavigateTo(const QUrl& url);

signals:
    void popupRequested(const QString& url);

protected:
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
                          QString* result) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    // Bridge calls longer than one prompt message arrive in parts; they are joined here.
    static constexpr qsizetype kMaxCallSize = 64 * 1024 * 1024;

    BrowserRuntime& m_runtime;
    QString m_partialCall;
    QUrl m_partialOrigin;
};

} // namespace browser

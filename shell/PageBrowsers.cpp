/*
 * Creates and owns the main window's browsers and implements PageViews, so PageNavigation (m_nav,
 * built on this object) drives visibility, buttons, loads and questions through the overrides at
 * the end. Until create runs, every pointer is null and each override does nothing or answers
 * false. layOut reapplies MainLayout rectangles to the browsers that exist.
 */
#include "shell/PageBrowsers.h"

#include "browser/ClientHandler.h"
#include "browser/KavrenView.h"
#include "browser/PageCalls.h"
#include "platform/ServiceConfig.h"
#include "platform/Trace.h"
#include "shell/CMyPayChildWnd.h"
#include "shell/MainLayout.h"
#include "widgets/CTraButton.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QStringList>

namespace shell {

PageBrowsers::PageBrowsers()
    : m_nav(*this)
{
}

QList<int> PageBrowsers::creationOrder(int startPage)
{
    QList<int> order { 1, 2, 3, 4, 5 };
    // Example: start page 3 moves index 2 to the front, giving 3,1,2,4,5; start page 5 or 0 keeps
    // 1 to 5.
    if (startPage >= 1 && startPage < 5)
        order.move(startPage - 1, 0);
    return order;
}

void PageBrowsers::create(browser::BrowserRuntime& runtime, QWidget* window, const MainLayout& layout,
                          const std::array<QAbstractButton*, PageNavigation::kPageCount>& buttons)
{
    m_window = window;
    m_buttons = buttons;

    // The hidden message page first, at the bottom of the stack.
    m_messagePage = new browser::ClientHandler(runtime, window);
    // The message page gets an empty rectangle and, when its view is made, is hidden and lowered
    // under the other children; a null view is skipped.
    if (browser::KavrenView* view = m_messagePage->createBrowser(
            window, QRect(), platform::ServiceConfig::pageUrl(QLatin1String(platform::pages::kMessages)))) {
        view->hide();
        view->lower();
    }

    // The five pages, the start page's browser first (it starts loading first).
    for (int p = 1; p <= PageNavigation::kPageCount; ++p)
        m_pages[p - 1] = new browser::ClientHandler(runtime, window);
    QStringList order;
    for (int p : creationOrder(m_nav.startPage())) {
        m_pages[p - 1]->createBrowser(window, layout.pages,
                                      platform::ServiceConfig::pageUrl(PageNavigation::pagePath(p)));
        m_pages[p - 1]->browserWindow()->setObjectName(QStringLiteral("page%1Browser").arg(p));
        order.append(QString::number(p));
    }
    platform::Trace::event(QStringLiteral("page-browsers"), order.join(QLatin1Char(',')));

    // The overlay, with its browser on no page yet.
    m_overlay = new CMyPayChildWnd(window);
    m_overlay->setGeometry(layout.overlay);
    // A close click asks the overlay page through closeOverlay(1) and traces the view whether or
    // not it agreed.
    QObject::connect(m_overlay, &CMyPayChildWnd::closeClicked, m_overlay, [this] {
        m_nav.closeOverlay(1);
        traceView(QStringLiteral("overlayClose"));
    });
    m_overlayBrowser = new browser::ClientHandler(runtime, window);
    // The overlay browser is a child of the overlay window and starts with no URL; openOverlay
    // loads one later.
    m_overlayBrowser->createBrowser(m_overlay, layout.overlayBrowser, QString());
    m_overlayBrowser->browserWindow()->setObjectName(QStringLiteral("overlayBrowser"));
    // Raised above the overlay browser, a sibling created after it.
    m_overlay->closeButton()->raise();
    // Last on purpose: PageNavigation's automatic switch to the start page waits for this, so no
    // switch runs before every browser exists.
    m_nav.setInitialOverlayOwner(1);
    m_nav.setPagesReady();
}

void PageBrowsers::layOut(const MainLayout& layout)
{
    // Null checks let layOut run before create.
    for (browser::ClientHandler* handler : m_pages) {
        if (handler && handler->browserWindow())
            handler->browserWindow()->setGeometry(layout.pages);
    }
    if (m_overlay) {
        m_overlay->setGeometry(layout.overlay);
        if (m_overlayBrowser && m_overlayBrowser->browserWindow())
            m_overlayBrowser->browserWindow()->setGeometry(layout.overlayBrowser);
        m_overlay->closeButton()->setGeometry(layout.overlayClose);
    }
}

browser::ClientHandler* PageBrowsers::pageBrowser(int page) const
{
    return PageNavigation::isPage(page) ? m_pages[page - 1] : nullptr;
}

void PageBrowsers::pageButtonClicked(int page)
{
    // Times the whole switch, including any leave question to the current page; nsecsElapsed /
    // 1000 is microseconds, e.g. 2,500,000 ns traces as "2500 us".
    QElapsedTimer switching;
    switching.start();
    m_nav.switchPage(page, true);
    platform::Trace::event(QStringLiteral("page-switch"), QStringLiteral("%1 us").arg(switching.nsecsElapsed() / 1000));
    traceView(QStringLiteral("button%1").arg(page));
}

void PageBrowsers::runInCurrentPage(const QString& script)
{
    runInPage(m_nav.currentPage(), script);
}

void PageBrowsers::showUserCenterPage(const QString& subPath, const QString& clipboardText)
{
    // clipboard() can be null; the page is shown either way.
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(clipboardText);
    m_nav.showUserCenterPage(platform::ServiceConfig::pageUrl(subPath));
}

void PageBrowsers::showPageDevTools()
{
    browser::ClientHandler* page = pageBrowser(m_nav.currentPage());
    // Dev tools open only when the callIfExists script evaluates to true in the page.
    if (page
        && page->evalBool(
            browser::PageCalls::callIfExists(QStringLiteral("pmw"), QStringLiteral("pmw.DevTool_BeforeShow"))))
        page->showDevTools();
}

void PageBrowsers::traceView(const QString& cause) const
{
    QStringList visible;
    QStringList enabled;
    for (int p = 1; p <= PageNavigation::kPageCount; ++p) {
        const browser::ClientHandler* handler = m_pages[p - 1];
        // isVisibleTo(m_window) judges visibility relative to the main window, so the trace does
        // not depend on whether the main window itself is shown.
        if (handler && handler->browserWindow() && handler->browserWindow()->isVisibleTo(m_window))
            visible.append(QString::number(p));
        if (m_buttons[p - 1] && m_buttons[p - 1]->isEnabled())
            enabled.append(QString::number(p));
    }
    const bool overlay = m_overlay && m_overlay->isVisibleTo(m_window);
    // Example: "button2 current=2 visible=2 overlay=0 owner=0 enabled=1,3,4,5"; owner is 0 while
    // no overlay is open.
    platform::Trace::event(QStringLiteral("view"),
                           QStringLiteral("%1 current=%2 visible=%3 overlay=%4 owner=%5 enabled=%6")
                               .arg(cause)
                               .arg(m_nav.currentPage())
                               .arg(visible.join(QLatin1Char(',')))
                               .arg(overlay ? 1 : 0)
                               .arg(m_nav.overlayOpen() ? m_nav.overlayOwner() : 0)
                               .arg(enabled.join(QLatin1Char(','))));
}

void PageBrowsers::setPageVisible(int page, bool visible)
{
    browser::ClientHandler* handler = pageBrowser(page);
    if (handler && handler->browserWindow())
        handler->browserWindow()->setVisible(visible);
}

void PageBrowsers::setButtonEnabled(int page, bool enabled)
{
    if (PageNavigation::isPage(page) && m_buttons[page - 1])
        m_buttons[page - 1]->setEnabled(enabled);
}

void PageBrowsers::runInPage(int page, const QString& script)
{
    if (browser::ClientHandler* handler = pageBrowser(page))
        handler->executeScript(script);
}

bool PageBrowsers::askPage(int page, const QString& script)
{
    browser::ClientHandler* handler = pageBrowser(page);
    // Without a browser the answer is false, so switchPage stays on the current page.
    return handler && handler->askTraced(QStringLiteral("page%1").arg(page), script);
}

void PageBrowsers::loadPage(int page, const QString& url)
{
    if (browser::ClientHandler* handler = pageBrowser(page))
        handler->loadUrl(url);
}

void PageBrowsers::setOverlayVisible(bool visible)
{
    if (m_overlay)
        m_overlay->setVisible(visible);
}

void PageBrowsers::setOverlayBrowserVisible(bool visible)
{
    if (m_overlayBrowser && m_overlayBrowser->browserWindow())
        m_overlayBrowser->browserWindow()->setVisible(visible);
}

void PageBrowsers::loadOverlay(const QString& url)
{
    if (m_overlayBrowser)
        m_overlayBrowser->loadUrl(url);
}

bool PageBrowsers::askOverlay(const QString& script)
{
    // No overlay browser gives false, so closeOverlay changes nothing.
    return m_overlayBrowser && m_overlayBrowser->askTraced(QStringLiteral("overlay"), script);
}

} // namespace shell

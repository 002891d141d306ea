#pragma once

#include "shell/PageNavigation.h"
#include "shell/PageViews.h"

#include <QList>
#include <QString>

#include <array>
#include <functional>

class QAbstractButton;
class QWidget;

namespace browser {
class BrowserRuntime;
class ClientHandler;
} // namespace browser

namespace shell {

class CMyPayChildWnd;
struct MainLayout;

// The main window's browsers: the five pages, the hidden message page and the overlay (its
// window and its browser), with the page model that switches between them. They are made once
// the login is through, the start page's first; they do what page navigation says (PageViews)
// and what page commands ask of the pages.
class PageBrowsers : public PageViews
{
public:
    PageBrowsers();

    PageNavigation& navigation() { return m_nav; }
    const PageNavigation& navigation() const { return m_nav; }

    // The page numbers in the order their browsers are created: page order, with a start page
    // of 1 to 4 moved to the front (5, or anything else, keeps the order).
    static QList<int> creationOrder(int startPage);

    // Makes every browser as a child of `window`, laid out as `layout` says, the start page's
    // first, and the overlay with its browser on no page yet. The page buttons are the main
    // window's: navigation enables and disables them.
    void create(browser::BrowserRuntime& runtime, QWidget* window, const MainLayout& layout,
                const std::array<QAbstractButton*, PageNavigation::kPageCount>& buttons);
    void layOut(const MainLayout& layout);
    bool created() const { return m_overlay != nullptr; }

    // Page n's browser (1-5), or none.
    browser::ClientHandler* pageBrowser(int page) const;
    // What a click on page n's button does: the switch (asking the page on screen first), traced
    // with its time and the view after it.
    void pageButtonClicked(int page);
    // Runs a script in the page the user sees.
    void runInCurrentPage(const QString& script);
    // Puts the text on the clipboard, shows page 4 and loads base URL + subPath there.
    void showUserCenterPage(const QString& subPath, const QString& clipboardText);
    // The developer tools of the current page, if the page allows them.
    void showPageDevTools();
    // Traces what the user sees now: the current page, the page browsers shown, the overlay
    // and the enabled page buttons (for tests and diagnostics).
    void traceView(const QString& cause) const;

    // PageViews
    void setPageVisible(int page, bool visible) override;
    void setButtonEnabled(int page, bool enabled) override;
    void runInPage(int page, const QString& script) override;
    bool askPage(int page, const QString& script) override;
    void loadPage(int page, const QString& url) override;
    void setOverlayVisible(bool visible) override;
    void setOverlayBrowserVisible(bool visible) override;
    void loadOverlay(const QString& url) override;
    bool askOverlay(const QString& script) override;

private:
    PageNavigation m_nav;
    QWidget* m_window = nullptr;
    std::array<browser::ClientHandler*, PageNavigation::kPageCount> m_pages {};
    std::array<QAbstractButton*, PageNavigation::kPageCount> m_buttons {};
    browser::ClientHandler* m_messagePage = nullptr;
    browser::ClientHandler* m_overlayBrowser = nullptr;
    CMyPayChildWnd* m_overlay = nullptr;
};

} // namespace shell

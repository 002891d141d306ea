#pragma once

#include <QString>

namespace shell {

// What page navigation does to the main window's browsers and buttons. The main window
// implements it with its widgets; tests record the calls. Pages are numbered 1 to 5; a page
// whose browser does not exist yet is skipped silently.
class PageViews
{
public:
    virtual ~PageViews() = default;

    virtual void setPageVisible(int page, bool visible) = 0;
    virtual void setButtonEnabled(int page, bool enabled) = 0;
    virtual void runInPage(int page, const QString& script) = 0;
    // Asks the page a yes/no question; true only for the boolean true within the time limit.
    virtual bool askPage(int page, const QString& script) = 0;
    virtual void loadPage(int page, const QString& url) = 0;

    virtual void setOverlayVisible(bool visible) = 0;
    virtual void setOverlayBrowserVisible(bool visible) = 0;
    virtual void loadOverlay(const QString& url) = 0;
    virtual bool askOverlay(const QString& script) = 0;
};

} // namespace shell

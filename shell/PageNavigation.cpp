#include "shell/PageNavigation.h"

#include "browser/PageCalls.h"
#include "platform/ServiceConfig.h"
#include "shell/PageViews.h"

namespace shell {

namespace {

// The pages that run showmain() when page n is switched to (row n-1).
const std::array<std::array<int, 3>, PageNavigation::kPageCount> kShowMainIn = { {
    { 2, 3, 0 },
    { 1, 3, 0 },
    { 1, 2, 0 },
    { 1, 4, 3 },
    { 1, 4, 0 },
} };

} // namespace

PageNavigation::PageNavigation(PageViews& views)
    : m_views(views)
{
}

QString PageNavigation::pagePath(int page)
{
    using namespace platform::pages;
    switch (page) {
    case 1:
        return QString::fromLatin1(kIndex);
    case 2:
        return QString::fromLatin1(kCourse);
    case 3:
        return QString::fromLatin1(kService);
    case 4:
        return QString::fromLatin1(kUserCenter);
    case 5:
        return QString::fromLatin1(kGoldExchange);
    default:
        return {};
    }
}

void PageNavigation::setStartPage(int page, bool loadWaitOff)
{
    m_startPage = page;
    m_loadWaitOff = loadWaitOff;
}

void PageNavigation::enableAllButtonsBut(int page)
{
    for (int p = 1; p <= kPageCount; ++p)
        m_views.setButtonEnabled(p, p != page);
}

bool PageNavigation::leaveAllowed(int current, int target)
{
    if (current == target)
        return true;
    // A page whose first load has not ended cannot be left, unless the login said not to wait.
    if (!m_loadWaitOff && isPage(current) && !m_pageLoaded[current - 1])
        return false;
    if (isPage(current))
        return m_views.askPage(current, browser::PageCalls::pageChangeQuestion(current, target));
    return true;
}

void PageNavigation::switchPage(int page, bool withLeaveCheck)
{
    if (!isPage(page))
        return;
    if (withLeaveCheck && !leaveAllowed(m_currentPage, page))
        return;
    m_currentPage = page;
    enableAllButtonsBut(page);
    // The user centre is loaded afresh every time it is shown.
    if (page == 4)
        m_views.loadPage(4, platform::ServiceConfig::pageUrl(pagePath(4)));
    for (int other : kShowMainIn[page - 1]) {
        if (other)
            m_views.runInPage(other, browser::PageCalls::showMain());
    }
    // The overlay shows over the page that opened it, and only there; the page stays hidden
    // beneath it.
    const bool overlayHere = m_overlayOpen && m_overlayOwner == page;
    showOnly(overlayHere ? 0 : page);
    if (overlayHere)
        m_views.setOverlayBrowserVisible(true);
    m_views.setOverlayVisible(overlayHere);
}

void PageNavigation::showOnly(int page)
{
    for (int p = 1; p <= kPageCount; ++p)
        m_views.setPageVisible(p, p == page);
}

PageNavigation::Load PageNavigation::pageLoaded(const QString& url, bool connected)
{
    // The first test that matches acts; a test whose first-load flag is set does not match.
    Load load = Load::Other;
    const auto firstLoad = [&](int page, const char* path) {
        if (load != Load::Other || m_pageLoaded[page - 1] || !url.contains(QLatin1String(path)))
            return;
        m_pageLoaded[page - 1] = true;
        load = Load::Page;
    };
    firstLoad(1, platform::pages::kIndex);
    firstLoad(2, platform::pages::kCourse);
    firstLoad(3, platform::pages::kService);
    if (load == Load::Other && !m_loginPageSeen && url.contains(QLatin1String("/Account/Login"))) {
        m_loginPageSeen = true;
        load = Load::LoginPage;
    }
    if (load == Load::Other && !m_settingsPageSeen && url.contains(QLatin1String("/Account/Set"))) {
        m_settingsPageSeen = true;
        load = Load::SettingsPage;
    }
    if (load == Load::Other && url.contains(QLatin1String(platform::pages::kUserCenter))) {
        m_pageLoaded[3] = true;
        load = Load::Page;
    }
    if (load == Load::Other && url.contains(QLatin1String(platform::pages::kGoldExchange))) {
        m_pageLoaded[4] = true;
        load = Load::Page;
    }
    if (connected && load != Load::Other) {
        autoSwitchToStartPage();
        // The switch stops for good once page 4 has loaded, but not before it has happened: a
        // user centre that loads before the start page must not leave every page showing.
        if (m_pageLoaded[3] && (m_startSwitchRan || !isPage(m_startPage)))
            m_autoSwitchDone = true;
    }
    return load;
}

void PageNavigation::autoSwitchToStartPage()
{
    // Before the page browsers exist (the login page's load) a switch would show nothing.
    if (m_autoSwitchDone || !isPage(m_startPage) || !m_pagesReady)
        return;
    if (m_loadWaitOff || m_pageLoaded[m_startPage - 1]) {
        switchPage(m_startPage, false);
        m_startSwitchRan = true;
    }
}

void PageNavigation::reloadPage(int kind)
{
    int page = 0;
    if (kind == 0)
        page = 1;
    else if (kind == 2)
        page = 2;
    else if (kind == 3)
        page = 3;
    if (!page)
        return;
    m_pageLoaded[page - 1] = false;
    m_views.loadPage(page, platform::ServiceConfig::pageUrl(pagePath(page)));
}

void PageNavigation::closeOverlayQuietly()
{
    m_overlayOpen = false;
    m_views.setOverlayVisible(false);
    m_views.loadOverlay(QStringLiteral("about:blank"));
}

void PageNavigation::showUserCenterPage(const QString& url)
{
    enableAllButtonsBut(4);
    m_currentPage = 4;
    showOnly(4);
    closeOverlayQuietly();
    m_views.loadPage(4, url);
}

void PageNavigation::restorePageView()
{
    enableAllButtonsBut(m_currentPage);
    showOnly(m_currentPage);
}

void PageNavigation::closeOverlayToFirstPage()
{
    m_currentPage = 1;
    enableAllButtonsBut(1);
    closeOverlayQuietly();
    showOnly(1);
}

void PageNavigation::openOverlay(const QString& url, bool hidePage)
{
    if (hidePage && (m_currentPage == 1 || m_currentPage == 4))
        m_views.setPageVisible(m_currentPage, false);
    m_views.setOverlayBrowserVisible(true);
    m_views.loadOverlay(url);
    m_overlayOwner = m_currentPage;
    m_views.setOverlayVisible(true);
    m_overlayOpen = true;
}

bool PageNavigation::closeOverlay(int code)
{
    // The question waits with events flowing: a close that comes meanwhile (a second click on
    // the close button) is the same request and is not asked again.
    if (m_askingOverlay)
        return false;
    m_askingOverlay = true;
    const bool agreed = m_views.askOverlay(browser::PageCalls::overlayClosingQuestion(code));
    m_askingOverlay = false;
    if (!agreed)
        return false;
    const int owner = m_overlayOwner;
    m_views.setOverlayVisible(false);
    m_overlayOpen = false;
    m_views.loadOverlay(QStringLiteral("about:blank"));
    // The page under the overlay shows again; a page the user has left stays hidden, so only
    // one page is ever visible.
    if (isPage(owner) && owner == m_currentPage)
        m_views.setPageVisible(owner, true);
    if (isPage(owner))
        m_views.runInPage(owner, browser::PageCalls::overlayClosed(code));
    m_overlayOwner = -1;
    return true;
}

} // namespace shell

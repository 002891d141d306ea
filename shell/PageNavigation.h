#pragma once

#include <array>

#include <QString>

namespace shell {

class PageViews;

// The main window's page model: which of the five pages shows, how a switch happens and when a
// page may refuse it, what a finished load means, and the overlay that lies over the page
// that opened it. Plain logic over PageViews, so every rule is tested without browsers.
class PageNavigation
{
public:
    static constexpr int kPageCount = 5;

    // What a finished load was.
    enum class Load {
        Page, // one of the five pages (first load, or any load of pages 4 and 5)
        LoginPage, // the login page's first load: the login window hands over its accounts
        SettingsPage, // the settings page's first load since the settings window opened
        Other // no page of ours, or a page whose first load was seen already
    };

    explicit PageNavigation(PageViews& views);

    // The relative path of page 1..5 ("RIRororiva/Index" …); empty for other numbers.
    static QString pagePath(int page);
    static bool isPage(int page) { return page >= 1 && page <= kPageCount; }

    int currentPage() const { return m_currentPage; }
    int startPage() const { return m_startPage; }
    bool loadWaitOff() const { return m_loadWaitOff; }
    bool pageLoaded(int page) const { return isPage(page) && m_pageLoaded[page - 1]; }
    bool autoSwitchDone() const { return m_autoSwitchDone; }
    bool startSwitchRan() const { return m_startSwitchRan; }
    bool overlayOpen() const { return m_overlayOpen; }
    int overlayOwner() const { return m_overlayOwner; }

    // The Login command's choices: the page to show first, and whether a page may be left
    // before its first load has ended (loadWaitOff true).
    void setStartPage(int page, bool loadWaitOff);
    // The main window's initialisation: the overlay belongs to page 1 until opened elsewhere.
    void setInitialOverlayOwner(int page) { m_overlayOwner = page; }
    // The page browsers exist: from now on the start-page switch can show the start page.
    void setPagesReady() { m_pagesReady = true; }
    // The settings window opens: its page's next first load counts again.
    void settingsOpening() { m_settingsPageSeen = false; }

    // A page button (withLeaveCheck true), ChangePage and the start-page switch (false).
    void switchPage(int page, bool withLeaveCheck);
    void changePage(int page) { switchPage(page, false); }
    // May the user leave page `current` for `target`?
    bool leaveAllowed(int current, int target);

    // A main frame finished loading. The caller checks the network first (an offline machine
    // gets the notice and nothing else); connected says what it found.
    Load pageLoaded(const QString& url, bool connected);
    void autoSwitchToStartPage();

    // Reloads page 1 (kind 0), 2 (kind 2) or 3 (kind 3); other kinds do nothing.
    void reloadPage(int kind);
    // Page 4 with another address of the user centre; the overlay closes without asking.
    void showUserCenterPage(const QString& url);
    // All buttons enabled and all page browsers hidden, then the current page shown again.
    void restorePageView();
    // Back to page 1, the overlay closed without asking.
    void closeOverlayToFirstPage();

    // Shows the address in the overlay over the current page (which, on pages 1 and 4, is
    // hidden under it); `hidePage` false keeps the current page visible (OpenUrl mode 1).
    void openOverlay(const QString& url, bool hidePage = true);
    // Asks the overlay's page (code 1 for the close button); on its yes the overlay
    // closes and the page that opened it hears pmw.WebPage_Closed(code).
    bool closeOverlay(int code);

private:
    void closeOverlayQuietly();
    void enableAllButtonsBut(int page);
    // Page `page` visible, every other page hidden (none visible for a number that is no page).
    void showOnly(int page);

    PageViews& m_views;
    int m_currentPage = 1;
    int m_startPage = 1;
    bool m_loadWaitOff = true;
    std::array<bool, kPageCount> m_pageLoaded {};
    bool m_loginPageSeen = false;
    bool m_settingsPageSeen = true;
    bool m_autoSwitchDone = false;
    bool m_startSwitchRan = false;
    bool m_pagesReady = false;
    bool m_overlayOpen = false;
    bool m_askingOverlay = false;
    int m_overlayOwner = -1;
};

} // namespace shell

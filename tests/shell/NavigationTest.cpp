// The main window's page rules over a recording stand-in for its browsers and buttons.
#include "browser/PageCalls.h"
#include "platform/ServiceConfig.h"
#include "shell/MainLayout.h"
#include "shell/NoticeQueue.h"
#include "shell/PageNavigation.h"
#include "shell/WebDialogDescription.h"
#include "tests/shell/FakeViews.h"
#include "tests/support/Printers.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <utility>

namespace {

using shell::PageNavigation;
using shelltest::FakeViews;

// The address the navigation treats as a page's load: the same config prefix over PageNavigation's
// own path, so test and code cannot drift apart.
QString pageUrl(int page)
{
    return platform::ServiceConfig::pageUrl(PageNavigation::pagePath(page));
}

// The fixture marks page 1 as the overlay's initial owner and the pages as ready. No start page is
// set, so cases that need one call setStartPage themselves.
class Navigation : public ::testing::Test
{
protected:
    Navigation()
    {
        m_nav.setInitialOverlayOwner(1);
        // Before this call, loads switch nothing, as
        // TheLoginPagesLoadSwitchesNothingBeforeThePagesExist shows.
        m_nav.setPagesReady();
    }
    // Every page's first load, in the order given.
    void loadAll(std::initializer_list<int> pages)
    {
        // Passes true for online, so each load may count towards the start-page switch.
        for (int p : pages)
            m_nav.pageLoaded(pageUrl(p), true);
    }
    FakeViews m_views;
    PageNavigation m_nav { m_views };
};

TEST_F(Navigation, StartPageFiveWaitsForItsLoadAndStaysWhenPageFourLoads)
{
    // false means the switch waits for the start page's own first load.
    m_nav.setStartPage(5, false);
    loadAll({ 1, 2, 3 });
    EXPECT_EQ(m_nav.currentPage(), 1) << "page 5 has not loaded yet";
    loadAll({ 5 });
    EXPECT_EQ(m_nav.currentPage(), 5);
    EXPECT_EQ(m_views.visiblePages(), QList<int> { 5 });
    loadAll({ 4 });
    // The automatic switch counts as done only once page 4 has also loaded; after that, page 4's
    // loads never move the user again.
    EXPECT_TRUE(m_nav.autoSwitchDone());
    m_nav.changePage(2);
    loadAll({ 4 });
    EXPECT_EQ(m_nav.currentPage(), 2) << "no automatic switch once page 4 has loaded";
}

TEST_F(Navigation, AUserCentreLoadingBeforeTheStartPageDoesNotStopTheSwitch)
{
    // Pages load in any order: the start page still comes first on screen.
    m_nav.setStartPage(1, false);
    // Loads of other pages, page 4 included, neither switch nor mark the switch done while the
    // start page has not loaded.
    loadAll({ 4, 5, 2 });
    EXPECT_FALSE(m_nav.autoSwitchDone());
    EXPECT_EQ(m_views.visiblePages(), (QList<int> { 1, 2, 3, 4, 5 })) << "nothing switched yet";
    loadAll({ 1 });
    EXPECT_EQ(m_views.visiblePages(), QList<int> { 1 });
    EXPECT_TRUE(m_nav.autoSwitchDone());
}

TEST(NavigationBeforePages, TheLoginPagesLoadSwitchesNothingBeforeThePagesExist)
{
    FakeViews views;
    PageNavigation nav(views);
    nav.pageLoaded(platform::ServiceConfig::pageUrl(QStringLiteral("Account/Login")), true);
    nav.setStartPage(1, false);
    nav.setPagesReady();
    nav.pageLoaded(pageUrl(4), true);
    // A load of page 4 after the pages exist is still not enough while start page 1 has not
    // loaded.
    EXPECT_FALSE(nav.autoSwitchDone()) << "the switch has not been seen yet";
    nav.pageLoaded(pageUrl(1), true);
    EXPECT_EQ(views.visiblePages(), QList<int> { 1 });
}

TEST_F(Navigation, WithoutLoadWaitTheFirstPageLoadSwitchesToTheStartPage)
{
    // true means no load wait: the first page load of any kind switches to the start page.
    m_nav.setStartPage(3, true);
    m_nav.pageLoaded(platform::ServiceConfig::pageUrl(QStringLiteral("Account/Login")), true);
    EXPECT_EQ(m_nav.currentPage(), 3) << "the login page's first load is a page load too";
}

TEST_F(Navigation, OfflineLoadsSetTheirFlagsButSwitchNothing)
{
    m_nav.setStartPage(2, true);
    // With false for online, the load is still sorted as a Page and its first-load flag is set,
    // but the user stays on page 1.
    EXPECT_EQ(m_nav.pageLoaded(pageUrl(2), false), PageNavigation::Load::Page);
    EXPECT_TRUE(m_nav.pageLoaded(2));
    EXPECT_EQ(m_nav.currentPage(), 1);
}

TEST_F(Navigation, LoadsAreSortedByTheFirstTestThatMatches)
{
    using Load = PageNavigation::Load;
    EXPECT_EQ(m_nav.pageLoaded(pageUrl(1), true), Load::Page);
    // Page 1 counts as a Page load only the first time; page 4 counts every time, even with a
    // query string.
    EXPECT_EQ(m_nav.pageLoaded(pageUrl(1), true), Load::Other) << "a second load of page 1 is no page load";
    EXPECT_EQ(m_nav.pageLoaded(QStringLiteral("http://h/Account/Login"), true), Load::LoginPage);
    EXPECT_EQ(m_nav.pageLoaded(QStringLiteral("http://h/Account/Login"), true), Load::Other);
    // A settings address counts as SettingsPage only after settingsOpening.
    EXPECT_EQ(m_nav.pageLoaded(QStringLiteral("http://h/Account/Set"), true), Load::Other) << "until settings open";
    m_nav.settingsOpening();
    EXPECT_EQ(m_nav.pageLoaded(QStringLiteral("http://h/Account/Set"), true), Load::SettingsPage);
    EXPECT_EQ(m_nav.pageLoaded(pageUrl(4), true), Load::Page);
    EXPECT_EQ(m_nav.pageLoaded(pageUrl(4) + QStringLiteral("?tab=orders"), true), Load::Page) << "every time";
    EXPECT_EQ(m_nav.pageLoaded(QStringLiteral("http://elsewhere/"), true), Load::Other);
}

// A row for one switch: from and to are pages 1 to 5, and showmain lists, in order, the pages that
// receive the showMain script.
struct SwitchRow
{
    const char* name;
    int from;
    int to;
    QStringList showmain;
};

KAVREN_PRINT_ROW(SwitchRow)

class Switching : public Navigation, public ::testing::WithParamInterface<SwitchRow>
{
};

TEST_P(Switching, ShowsExactlyOnePageAndRunsShowmainWhereTheTableSays)
{
    const SwitchRow& row = GetParam();
    loadAll({ 1, 2, 3, 4, 5 });
    m_nav.changePage(row.from);
    // Clears what the loads and changePage recorded, so only the switch's own calls are compared.
    m_views.scripts.clear();
    m_views.questions.clear();
    m_views.loads.clear();
    m_nav.switchPage(row.to, true);
    EXPECT_EQ(m_nav.currentPage(), row.to);
    EXPECT_EQ(m_views.visiblePages(), QList<int> { row.to });
    EXPECT_EQ(m_views.disabledButtons(), QList<int> { row.to });
    QStringList expected;
    for (const QString& page : row.showmain)
        expected.append(page + QStringLiteral(":") + browser::PageCalls::showMain());
    EXPECT_EQ(m_views.scripts, expected);
    // Leaving a page asks that page once; switching onto the same page asks nothing.
    EXPECT_EQ(m_views.questions.size(), row.from == row.to ? 0 : 1);
    EXPECT_EQ(!m_views.loads.isEmpty(), row.to == 4) << "only page 4 reloads";
}

// For example, FiveToTwo runs showMain in pages 1 and 3, while FourOnFourReloads, switching from 4
// onto 4, runs it in 1, 4 and 3 and reloads page 4.
INSTANTIATE_TEST_SUITE_P(
    Table, Switching,
    ::testing::Values(
        SwitchRow { "FiveToTwo", 5, 2, { QStringLiteral("1"), QStringLiteral("3") } },
        SwitchRow { "FiveToThree", 5, 3, { QStringLiteral("1"), QStringLiteral("2") } },
        SwitchRow { "TwoToOne", 2, 1, { QStringLiteral("2"), QStringLiteral("3") } },
        SwitchRow { "OneToFive", 1, 5, { QStringLiteral("1"), QStringLiteral("4") } },
        SwitchRow { "FourOnFourReloads", 4, 4, { QStringLiteral("1"), QStringLiteral("4"), QStringLiteral("3") } }),
    [](const ::testing::TestParamInfo<SwitchRow>& row) { return std::string(row.param.name); });

TEST_F(Navigation, APageThatRefusesKeepsTheUserButChangePageStillSwitches)
{
    loadAll({ 1, 2, 3, 4, 5 });
    m_nav.changePage(2);
    // Index 1 is page 2, since pageAnswers is indexed by page minus one; page 2 will refuse to be
    // left.
    m_views.pageAnswers[1] = false;
    m_nav.switchPage(3, true);
    EXPECT_EQ(m_nav.currentPage(), 2);
    EXPECT_EQ(m_views.questions.last(), QStringLiteral("2:") + browser::PageCalls::pageChangeQuestion(2, 3));
    // changePage switches without asking the current page, so a refusal does not bind it.
    m_nav.changePage(3);
    EXPECT_EQ(m_nav.currentPage(), 3);
    EXPECT_EQ(m_views.visiblePages(), QList<int> { 3 });
}

TEST_F(Navigation, APageCannotBeLeftBeforeItsFirstLoadUnlessTheLoginSaidNotToWait)
{
    m_nav.setStartPage(1, false);
    // With a load wait and no page loaded yet, the switch is refused before any question is put.
    m_nav.switchPage(2, true);
    EXPECT_EQ(m_nav.currentPage(), 1);
    EXPECT_TRUE(m_views.questions.isEmpty()) << "refused without asking the page";
    // Setting the start page again without a load wait lifts the refusal.
    m_nav.setStartPage(1, true);
    m_nav.switchPage(2, true);
    EXPECT_EQ(m_nav.currentPage(), 2);
}

TEST_F(Navigation, OutOfRangePagesDoNothing)
{
    // Pages outside 1 to 5 are ignored; neither the current page nor visibility changes.
    m_nav.changePage(9);
    m_nav.changePage(0);
    EXPECT_EQ(m_nav.currentPage(), 1);
    EXPECT_EQ(m_views.visiblePages(), (QList<int> { 1, 2, 3, 4, 5 }));
    // reloadPage(1) loads nothing.
    m_nav.reloadPage(1);
    EXPECT_TRUE(m_views.loads.isEmpty()) << "kind 1 reloads nothing";
}

TEST_F(Navigation, TheOverlayFollowsThePageThatOpenedIt)
{
    loadAll({ 1, 2, 3, 4, 5 });
    // The overlay's owner becomes the page shown when it opens, here page 4.
    m_nav.changePage(4);
    m_nav.openOverlay(QStringLiteral("http://h/Pay/Index"));
    EXPECT_TRUE(m_views.overlayVisible);
    EXPECT_EQ(m_views.visiblePages(), QList<int>()) << "page 4 lies hidden under the overlay";
    m_nav.changePage(1);
    EXPECT_FALSE(m_views.overlayVisible);
    EXPECT_EQ(m_views.visiblePages(), QList<int> { 1 });
    // Returning to the owner shows the overlay again over its hidden page.
    m_nav.changePage(4);
    EXPECT_TRUE(m_views.overlayVisible);
    EXPECT_EQ(m_views.visiblePages(), QList<int>());
    EXPECT_EQ(m_nav.overlayOwner(), 4);
}

TEST_F(Navigation, OnPageTwoTheOverlayLiesOverAVisiblePage)
{
    loadAll({ 1, 2, 3, 4, 5 });
    m_nav.changePage(2);
    // Unlike page 4, page 2 stays visible under the overlay.
    m_nav.openOverlay(QStringLiteral("http://h/Course/Detail"));
    EXPECT_EQ(m_views.visiblePages(), QList<int> { 2 });
    // Closed with its button: page 2 hears about it.
    m_views.scripts.clear();
    // Closing clears the overlay to a blank page, passes the button's number to the owner's
    // WebPage_Closed, and sets the owner to -1.
    EXPECT_TRUE(m_nav.closeOverlay(1));
    EXPECT_FALSE(m_views.overlayVisible);
    EXPECT_EQ(m_views.overlayUrl, QStringLiteral("about:blank"));
    EXPECT_EQ(m_views.scripts, QStringList { QStringLiteral("2:pmw.WebPage_Closed(1)") });
    EXPECT_EQ(m_nav.overlayOwner(), -1);
    EXPECT_EQ(m_nav.currentPage(), 2);
}

TEST_F(Navigation, AnOverlayThatRefusesStaysOpen)
{
    m_nav.openOverlay(QStringLiteral("http://h/Pay/Index"));
    // The overlay's own page can refuse the close; the navigation then keeps it open.
    m_views.overlayAnswer = false;
    EXPECT_FALSE(m_nav.closeOverlay(1));
    EXPECT_TRUE(m_nav.overlayOpen());
    EXPECT_TRUE(m_views.overlayVisible);
    EXPECT_EQ(m_views.questions.last(), QStringLiteral("0:") + browser::PageCalls::overlayClosingQuestion(1));
}

TEST_F(Navigation, ASecondCloseWhileThePageIsAskedIsTheSameRequest)
{
    loadAll({ 1, 2, 3, 4, 5 });
    m_nav.changePage(2);
    m_nav.openOverlay(QStringLiteral("http://h/Pay/Index"));
    bool second = true;
    // The hook runs once, inside askOverlay, so the second close arrives while the first is still
    // asking.
    m_views.whileAskingOverlay = [&] { second = m_nav.closeOverlay(1); };
    EXPECT_TRUE(m_nav.closeOverlay(1));
    // The nested close returns false, and the first close alone asks the overlay and notifies the
    // page.
    EXPECT_FALSE(second);
    EXPECT_EQ(m_views.questions.filter(QStringLiteral("0:")).size(), 1);
    EXPECT_EQ(m_views.scripts.filter(QStringLiteral("WebPage_Closed")),
              QStringList { QStringLiteral("2:pmw.WebPage_Closed(1)") });
}

TEST_F(Navigation, ClosingAnOverlayWhoseOwnerIsNotShownLeavesOnePageVisible)
{
    loadAll({ 1, 2, 3, 4, 5 });
    m_nav.changePage(4);
    m_nav.openOverlay(QStringLiteral("http://h/Pay/Index"));
    m_nav.changePage(2);
    // The argument 7 reaches the owner, page 4, even though page 2 is shown; page 2 stays the only
    // visible page.
    EXPECT_TRUE(m_nav.closeOverlay(7));
    EXPECT_EQ(m_views.visiblePages(), QList<int> { 2 });
    EXPECT_EQ(m_views.scripts.last(), QStringLiteral("4:pmw.WebPage_Closed(7)"));
}

TEST_F(Navigation, UserCentreAndReturnToPageOneCloseTheOverlayWithoutAsking)
{
    m_nav.openOverlay(QStringLiteral("http://h/Pay/Index"));
    // Opening the user centre closes the overlay without a question and loads the given address
    // into page 4.
    m_nav.showUserCenterPage(QStringLiteral("http://h/UserCenter?tab=orders"));
    EXPECT_EQ(m_nav.currentPage(), 4);
    EXPECT_EQ(m_views.visiblePages(), QList<int> { 4 });
    EXPECT_EQ(m_views.disabledButtons(), QList<int> { 4 });
    EXPECT_FALSE(m_nav.overlayOpen());
    EXPECT_EQ(m_views.loads.last(), QStringLiteral("4:http://h/UserCenter?tab=orders"));
    m_nav.openOverlay(QStringLiteral("http://h/Pay/Index"));
    // Returning to page 1 also closes the overlay without asking.
    m_nav.closeOverlayToFirstPage();
    EXPECT_EQ(m_nav.currentPage(), 1);
    EXPECT_EQ(m_views.visiblePages(), QList<int> { 1 });
    EXPECT_EQ(m_views.disabledButtons(), QList<int> { 1 });
    EXPECT_FALSE(m_views.overlayVisible);
    EXPECT_TRUE(m_views.questions.isEmpty());
}

TEST_F(Navigation, RestoringTheViewShowsTheCurrentPageOnly)
{
    loadAll({ 1, 2, 3, 4, 5 });
    m_nav.changePage(3);
    // Makes every page visible by hand, as if the view had been disturbed, so that restorePageView
    // has something to undo.
    m_views.visible = { true, true, true, true, true };
    m_nav.restorePageView();
    EXPECT_EQ(m_views.visiblePages(), QList<int> { 3 });
    EXPECT_EQ(m_views.disabledButtons(), QList<int> { 3 });
}

TEST_F(Navigation, ReloadClearsTheFirstLoadFlag)
{
    loadAll({ 2 });
    // A reload clears the page's first-load flag and loads its address again.
    m_nav.reloadPage(2);
    EXPECT_FALSE(m_nav.pageLoaded(2));
    EXPECT_EQ(m_views.loads.last(), QStringLiteral("2:") + pageUrl(2));
}

// Expected geometry for one display scale: the window's normal size and the rectangles of the
// pages area and the close button.
struct LayoutRow
{
    const char* name;
    double scale;
    QSize window;
    QRect pages;
    QRect close;
};

KAVREN_PRINT_ROW(LayoutRow)

class Layout : public ::testing::TestWithParam<LayoutRow>
{
};

TEST_P(Layout, ScalesEveryRectangleOnce)
{
    const LayoutRow& row = GetParam();
    // normalSize must give the row's window size, which then feeds compute.
    EXPECT_EQ(shell::MainLayout::normalSize(row.scale), row.window);
    const shell::MainLayout l = shell::MainLayout::compute(row.window, row.scale);
    EXPECT_EQ(l.pages, row.pages);
    EXPECT_EQ(l.close, row.close);
    // The title buttons sit right to left, apart by the same gap.
    EXPECT_EQ(l.close.left() - l.maximise.right(), l.maximise.left() - l.minimise.right());
    EXPECT_LT(l.menu.right(), l.minimise.left());
    // QRect's right() is left plus width minus one, so a 25-pixel gap shows as 26; the gap is the
    // same at both scales.
    EXPECT_EQ(l.pageButtons[1].left() - l.pageButtons[0].right(), 26) << "25 pixels apart, unscaled";
    EXPECT_EQ(l.overlay, l.pages);
    // The overlay's browser is one pixel shorter than the overlay.
    EXPECT_EQ(l.overlayBrowser.height(), l.overlay.height() - 1);
}

// At 1.25, every value is the 1.0 value times 1.25, cut down to a whole number: 1286 gives 1607.5,
// which becomes 1607; 11 gives 13.75, which becomes 13; and 100 gives 125.
INSTANTIATE_TEST_SUITE_P(Scales, Layout,
                         ::testing::Values(LayoutRow { "At96Dpi", 1.0, QSize(1286, 722), QRect(1, 100, 1284, 621),
                                                       QRect(1265, 10, 11, 15) },
                                           LayoutRow { "At120Dpi", 1.25, QSize(1607, 902), QRect(1, 125, 1605, 776),
                                                       QRect(1581, 12, 13, 18) }),
                         [](const ::testing::TestParamInfo<LayoutRow>& row) { return std::string(row.param.name); });

TEST(WebDialogDescription, DecodesBase64OfUtf8Json)
{
    // The description arrives as Base64 of UTF-8 JSON, so the non-ASCII title checks the UTF-8
    // step.
    const QString text = QString::fromLatin1(
        QByteArray(
            R"({"title":"确认订单","url":"http://h/Dialog/Confirm","position":{"x":-20,"y":0,"dx":600,"dy":400}})")
            .toBase64());
    shell::WebDialogDescription d;
    ASSERT_TRUE(shell::WebDialogDescription::decode(text, &d));
    EXPECT_EQ(d.title, QStringLiteral("确认订单"));
    EXPECT_EQ(d.url, QStringLiteral("http://h/Dialog/Confirm"));
    EXPECT_EQ(d.x, -20);
    EXPECT_EQ(d.dx, 600);
    EXPECT_EQ(d.dy, 400);
    // Fractions are cut toward zero; numbers beyond an int and other types read as 0.
    const QString fractions = QString::fromLatin1(
        QByteArray(R"({"url":"http://h/","position":{"x":-20.7,"y":"5","dx":600.5,"dy":1e12}})").toBase64());
    ASSERT_TRUE(shell::WebDialogDescription::decode(fractions, &d));
    EXPECT_EQ(d.x, -20);
    // y was given as a string, so it reads as 0.
    EXPECT_EQ(d.y, 0);
    EXPECT_EQ(d.dx, 600);
    EXPECT_EQ(d.dy, 0);
    // Not Base64, an array, JSON cut short.
    for (const char* bad : { "not base64 at all!", "W10=", "eyJ0aXRsZSI6" }) {
        shell::WebDialogDescription untouched;
        untouched.title = QStringLiteral("kept");
        EXPECT_EQ(shell::WebDialogDescription::decode(QString::fromLatin1(bad), &untouched), false) << bad;
        // A failed decode leaves the output untouched; its title is still "kept".
        EXPECT_EQ(untouched.title, QStringLiteral("kept"));
    }
}

} // namespace

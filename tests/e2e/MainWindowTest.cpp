// The main window as a seller uses it: the real shell logged in automatically against the
// dev service, under a private X server, clicked with xdotool; the pages tell the dev service
// which of their functions the shell called, and the shell's trace says what is on screen.
#include "tests/support/ShellTestCase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

class MainWindowTest : public testsupport::ShellTestCase
{
protected:
    void SetUp() override
    {
        ShellTestCase::SetUp();
        SetUpPointers();
    }
    std::size_t mark() { return m_session.mark(); }
    std::string view(const std::string& cause, std::size_t from, int timeoutMs = 15000)
    {
        return m_session.view(cause, from, timeoutMs);
    }
    std::string clickPage(int page) { return m_session.clickPage(page); }
    void click(int x, int y) { ASSERT_TRUE(m_session.click(x, y)); }
    bool runIn(const QString& page, const QString& script) { return m_session.runIn(page, script); }
    void screenshot(const QString& name) { m_session.screenshot(name); }

    testsupport::PageControl* m_pages = nullptr;
    testsupport::DevServiceProcess* m_service = nullptr;

    void SetUpPointers()
    {
        m_pages = &m_session.pages();
        m_service = &m_session.service();
    }
};

TEST_F(MainWindowTest, StartPageBrowsersAreCreatedFirstAndShown)
{
    startLoggedIn(3);
    EXPECT_TRUE(m_staged.trace().contains({ "page-browsers 3,1,2,4,5" }));
    EXPECT_TRUE(m_staged.trace().contains({ "layout normal window=1286x722 pages=1,100,1284x621" }));
    EXPECT_EQ(view("startPage", 0, 30000), "current=3 visible=3 overlay=0 owner=0 enabled=1,2,4,5");
    screenshot(QStringLiteral("main-page3-start"));
}

TEST_F(MainWindowTest, StartPageFiveKeepsThePageOrderAndSwitchesToFive)
{
    startLoggedIn(5, true);
    EXPECT_TRUE(m_staged.trace().contains({ "page-browsers 1,2,3,4,5" }));
    EXPECT_EQ(view("startPage", 0, 30000), "current=5 visible=5 overlay=0 owner=0 enabled=1,2,3,4");
    // From page 5 to 2 and to 3: one page browser visible each time.
    EXPECT_EQ(clickPage(2), "current=2 visible=2 overlay=0 owner=0 enabled=1,3,4,5");
    EXPECT_EQ(clickPage(5), "current=5 visible=5 overlay=0 owner=0 enabled=1,2,3,4");
    EXPECT_EQ(clickPage(3), "current=3 visible=3 overlay=0 owner=0 enabled=1,2,4,5");
}

TEST_F(MainWindowTest, APageThatRefusesKeepsTheUserAndChangePageStillSwitches)
{
    startLoggedIn(1);
    ASSERT_TRUE(m_pages->setFlags(QStringLiteral("RIRororiva/Index"), { true, false, false }));
    EXPECT_EQ(clickPage(2), "current=1 visible=1 overlay=0 owner=0 enabled=2,3,4,5");
    EXPECT_TRUE(m_pages->waitForCall(QStringLiteral("pmw.ToolbarTop_SelectIndexChanging"),
                                     QStringLiteral("RIRororiva/Index"), 5000));
    screenshot(QStringLiteral("main-page1-refusing"));
    const std::size_t from = mark();
    ASSERT_TRUE(runIn(QStringLiteral("RIRororiva/Index"), QStringLiteral("pm.ChangePage(2)")));
    EXPECT_EQ(view("changePage", from), "current=2 visible=2 overlay=0 owner=0 enabled=1,3,4,5");
}

TEST_F(MainWindowTest, PageFourAgainReloadsTheUserCentreAndCallsShowmain)
{
    startLoggedIn(1);
    EXPECT_EQ(clickPage(4), "current=4 visible=4 overlay=0 owner=0 enabled=1,2,3,5");
    ASSERT_TRUE(m_pages->clearLog());
    // The current page's button is disabled (it shows the selected look) and takes no click;
    // the page switch to the page shown comes from ChangePage.
    const std::size_t from = mark();
    ASSERT_TRUE(runIn(QStringLiteral("UserCenter"), QStringLiteral("pm.ChangePage(4)")));
    EXPECT_EQ(view("changePage", from), "current=4 visible=4 overlay=0 owner=0 enabled=1,2,3,5");
    EXPECT_FALSE(m_staged.trace().waitFor({ "page-loaded", "UserCenter" }, 15000, from).empty());
    // Page 4's own showmain() is sent right after its reload starts, so it runs in whichever
    // document the frame holds when it arrives: the one being replaced, or the new one before
    // its scripts have run. The unit table's row FourOnFourReloads checks that it is sent.
    for (const char* page : { "RIRororiva/Index", "Service/Index" })
        EXPECT_TRUE(m_pages->waitForCall(QStringLiteral("showmain"), QString::fromLatin1(page), 10000)) << page;
    EXPECT_FALSE(m_pages->waitForCall(QStringLiteral("showmain"), QStringLiteral("Course/Index"), 500));
    EXPECT_FALSE(m_pages->waitForCall(QStringLiteral("pmw.ToolbarTop_SelectIndexChanging"), QString(), 500))
        << "the same page is not asked";
    screenshot(QStringLiteral("main-page4"));
}

TEST_F(MainWindowTest, TheOverlayFollowsItsOwnerAndNegotiatesItsClose)
{
    startLoggedIn(1);
    EXPECT_EQ(clickPage(4), "current=4 visible=4 overlay=0 owner=0 enabled=1,2,3,5");
    std::size_t from = mark();
    ASSERT_TRUE(runIn(QStringLiteral("UserCenter"), QStringLiteral("CB_CustomFunction('Pay/Index?item=vip', 25, 0)")));
    EXPECT_EQ(view("openOverlay", from), "current=4 visible= overlay=1 owner=4 enabled=1,2,3,5");
    screenshot(QStringLiteral("main-overlay"));
    EXPECT_EQ(clickPage(1), "current=1 visible=1 overlay=0 owner=4 enabled=2,3,4,5");
    EXPECT_EQ(clickPage(4), "current=4 visible= overlay=1 owner=4 enabled=1,2,3,5");

    // The overlay's page refuses: its close button does nothing.
    ASSERT_TRUE(m_pages->setFlags(QStringLiteral("Pay/Index"), { false, true, false }));
    const int closeX = 1 + 1284 - 40 + 14;
    const int closeY = 100 + 12 + 13;
    from = mark();
    click(closeX, closeY);
    EXPECT_EQ(view("overlayClose", from), "current=4 visible= overlay=1 owner=4 enabled=1,2,3,5");
    ASSERT_TRUE(m_pages->setFlags(QStringLiteral("Pay/Index"), { false, false, false }));
    ASSERT_TRUE(m_pages->clearLog());
    from = mark();
    click(closeX, closeY);
    EXPECT_EQ(view("overlayClose", from), "current=4 visible=4 overlay=0 owner=0 enabled=1,2,3,5");
    const auto closed = m_pages->waitForCall(QStringLiteral("pmw.WebPage_Closed"), QStringLiteral("UserCenter"), 10000);
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->text(), QStringLiteral("pmw.WebPage_Closed(1)"));
}

TEST_F(MainWindowTest, ClosingAnOverlayOpenedFromPageTwoTellsPageTwo)
{
    startLoggedIn(1);
    EXPECT_EQ(clickPage(2), "current=2 visible=2 overlay=0 owner=0 enabled=1,3,4,5");
    std::size_t from = mark();
    ASSERT_TRUE(
        runIn(QStringLiteral("Course/Index"), QStringLiteral("CB_CustomFunction('Course/Detail?id=1', 25, 0)")));
    EXPECT_EQ(view("openOverlay", from), "current=2 visible=2 overlay=1 owner=2 enabled=1,3,4,5");
    ASSERT_TRUE(m_pages->clearLog());
    from = mark();
    click(1 + 1284 - 40 + 14, 100 + 12 + 13);
    EXPECT_EQ(view("overlayClose", from), "current=2 visible=2 overlay=0 owner=0 enabled=1,3,4,5");
    const auto closed
        = m_pages->waitForCall(QStringLiteral("pmw.WebPage_Closed"), QStringLiteral("Course/Index"), 10000);
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->text(), QStringLiteral("pmw.WebPage_Closed(1)"));
}

QString dialogDescription(const QString& baseUrl)
{
    const QByteArray json = QStringLiteral("{\"title\":\"确认咨询\",\"url\":\"%1Dialog/Confirm?topic=test\","
                                           "\"position\":{\"x\":0,\"y\":0,\"dx\":600,\"dy\":400}}")
                                .arg(baseUrl)
                                .toUtf8();
    return QString::fromLatin1(json.toBase64());
}

TEST_F(MainWindowTest, TheWebDialogOpensCentredAndClosesWhenThePageAgrees)
{
    startLoggedIn(1);
    const QString description = dialogDescription(m_service->baseUrl());
    std::size_t from = mark();
    ASSERT_TRUE(runIn(QStringLiteral("RIRororiva/Index"), QStringLiteral("pm.CheckOnLine('%1')").arg(description)));
    // The main window is 1286 x 722 at the screen's top-left: its centre is (643, 361).
    EXPECT_FALSE(m_staged.trace().waitFor({ "web-dialog-open 343,161 600x400" }, 15000, from).empty());
    EXPECT_FALSE(m_staged.trace().waitFor({ "page-loaded", "Dialog/Confirm" }, 30000, from).empty());
    // Asked again while open: only raised.
    from = mark();
    ASSERT_TRUE(runIn(QStringLiteral("RIRororiva/Index"), QStringLiteral("pm.CheckOnLine('%1')").arg(description)));
    EXPECT_FALSE(m_staged.trace().waitFor({ "web-dialog-raised" }, 15000, from).empty());
    EXPECT_TRUE(m_staged.trace().waitFor({ "web-dialog-open" }, 1, from).empty()) << "no second dialog";
    screenshot(QStringLiteral("web-dialog"));

    ASSERT_TRUE(m_pages->clearLog());
    from = mark();
    ASSERT_TRUE(runIn(QStringLiteral("Dialog/Confirm"), QStringLiteral("pm.CloseCurrentDlg(5)")));
    EXPECT_FALSE(m_staged.trace().waitFor({ "web-dialog-closed 5" }, 15000, from).empty());
    const auto closed
        = m_pages->waitForCall(QStringLiteral("pmw.FrmValidate_Closed"), QStringLiteral("RIRororiva/Index"), 10000);
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->text(), QStringLiteral("pmw.FrmValidate_Closed(5)"));
}

QString sizedDescription(const QString& baseUrl, const char* position)
{
    return QString::fromLatin1(QStringLiteral("{\"title\":\"确认咨询\",\"url\":\"%1Dialog/Confirm\",\"position\":%2}")
                                   .arg(baseUrl, QLatin1String(position))
                                   .toUtf8()
                                   .toBase64());
}

TEST_F(MainWindowTest, WebDialogsAreCutToTheScreenKeptOnItAndACloseRequestWithoutADialogIsForgotten)
{
    startLoggedIn(1);
    // Fractions are cut, as a number read as an int is.
    std::size_t from = mark();
    ASSERT_TRUE(runIn(QStringLiteral("RIRororiva/Index"),
                      QStringLiteral("pm.CheckOnLine('%1')")
                          .arg(sizedDescription(m_service->baseUrl(), R"({"x":0.5,"y":0,"dx":600.5,"dy":400.9})"))));
    EXPECT_FALSE(m_staged.trace().waitFor({ "web-dialog-open 343,161 600x400" }, 15000, from).empty());
    EXPECT_FALSE(m_staged.trace().waitFor({ "page-loaded", "Dialog/Confirm" }, 30000, from).empty());
    ASSERT_TRUE(runIn(QStringLiteral("Dialog/Confirm"), QStringLiteral("pm.CloseCurrentDlg(5)")));
    EXPECT_FALSE(m_staged.trace().waitFor({ "web-dialog-closed 5" }, 15000, from).empty());

    // A close request while no dialog is open is not kept for the next one.
    ASSERT_TRUE(runIn(QStringLiteral("RIRororiva/Index"), QStringLiteral("pm.CloseCurrentDlg(7)")));
    EXPECT_FALSE(m_staged.trace().waitFor({ "web-dialog-close-ignored 7" }, 15000, from).empty());

    // Larger than the screen (1400 x 900 here): cut to it and kept on it.
    from = mark();
    ASSERT_TRUE(runIn(QStringLiteral("RIRororiva/Index"),
                      QStringLiteral("pm.CheckOnLine('%1')")
                          .arg(sizedDescription(m_service->baseUrl(), R"({"x":0,"y":0,"dx":5000,"dy":3000})"))));
    EXPECT_FALSE(m_staged.trace().waitFor({ "web-dialog-open 0,0 1400x900" }, 15000, from).empty());
    EXPECT_FALSE(m_staged.trace().waitFor({ "page-loaded", "Dialog/Confirm" }, 30000, from).empty());
    // Esc closes as a window close does, with the code kept from the last close request.
    ASSERT_TRUE(m_session.keys({ QStringLiteral("Escape") }));
    EXPECT_FALSE(m_staged.trace().waitFor({ "web-dialog-closed 5" }, 15000, from).empty());

    // Asked for a place off the screen, so far off that the sum would overflow: the modal dialog
    // stays wholly on the screen, where it can be seen and closed.
    from = mark();
    ASSERT_TRUE(runIn(
        QStringLiteral("RIRororiva/Index"),
        QStringLiteral("pm.CheckOnLine('%1')")
            .arg(sizedDescription(m_service->baseUrl(), R"({"x":2147483000,"y":-2147483000,"dx":600,"dy":400})"))));
    EXPECT_FALSE(m_staged.trace().waitFor({ "web-dialog-open 800,0 600x400" }, 15000, from).empty());
    EXPECT_FALSE(m_staged.trace().waitFor({ "page-loaded", "Dialog/Confirm" }, 30000, from).empty());
    ASSERT_TRUE(m_session.keys({ QStringLiteral("Escape") }));
    EXPECT_FALSE(m_staged.trace().waitFor({ "web-dialog-closed" }, 15000, from).empty());
}

// The times the shell traced for its questions of one kind ("overlay", "web-dialog") after a line.
std::vector<int> questionTimes(const std::vector<std::string>& lines, std::size_t from, const QString& kind)
{
    std::vector<int> times;
    const QRegularExpression asked(QStringLiteral(" question %1 (\\d+) ms ").arg(kind));
    for (std::size_t l = from; l < lines.size(); ++l) {
        const auto m = asked.match(QString::fromStdString(lines[l]));
        if (m.hasMatch())
            times.push_back(m.captured(1).toInt());
    }
    return times;
}

TEST_F(MainWindowTest, QuestionsFromCommandsAreAnsweredAtOnceUnderLoad)
{
    startLoggedIn(1);
    // Pages that answer at once and always refuse, so every close asks again and the time
    // measured is the shell's and the engine's, not the page's.
    std::size_t opened = mark();
    ASSERT_TRUE(
        runIn(QStringLiteral("RIRororiva/Index"), QStringLiteral("CB_CustomFunction('test/refusing.html', 25, 0)")));
    ASSERT_FALSE(m_staged.trace().waitFor({ "page-loaded", "test/refusing.html" }, 30000, opened).empty());
    opened = mark();
    const QByteArray dialog = QStringLiteral("{\"title\":\"t\",\"url\":\"%1test/refusing.html?dialog\","
                                             "\"position\":{\"x\":0,\"y\":0,\"dx\":500,\"dy\":300}}")
                                  .arg(m_service->baseUrl())
                                  .toUtf8();
    ASSERT_TRUE(runIn(QStringLiteral("RIRororiva/Index"),
                      QStringLiteral("pm.CheckOnLine('%1')").arg(QString::fromLatin1(dialog.toBase64()))));
    ASSERT_FALSE(m_staged.trace().waitFor({ "page-loaded", "test/refusing.html?dialog" }, 30000, opened).empty());

    // Both cores busy while the pages are asked, from commands' effects, whether they may close.
    // A QProcess ends its program when it goes, so no early return leaves them spinning.
    std::vector<std::unique_ptr<QProcess>> burners;
    for (int i = 0; i < 2; ++i) {
        burners.push_back(std::make_unique<QProcess>());
        burners.back()->start(QStringLiteral("sh"), { QStringLiteral("-c"), QStringLiteral("while :; do :; done") });
    }
    const std::size_t from = mark();
    const int questions = 15;
    for (int i = 0; i < questions; ++i) {
        ASSERT_TRUE(runIn(QStringLiteral("RIRororiva/Index"), QStringLiteral("pm.CloseWebPage(3)")));
        ASSERT_TRUE(runIn(QStringLiteral("RIRororiva/Index"), QStringLiteral("pm.CloseCurrentDlg(4)")));
    }
    std::vector<int> overlay, webDialog;
    for (int i = 0; i < 100; ++i) {
        const auto lines = m_staged.trace().lines();
        overlay = questionTimes(lines, from, QStringLiteral("overlay"));
        webDialog = questionTimes(lines, from, QStringLiteral("web-dialog"));
        if (static_cast<int>(overlay.size()) >= questions && static_cast<int>(webDialog.size()) >= questions)
            break;
        QThread::msleep(100);
    }
    burners.clear();
    for (auto* times : { &overlay, &webDialog }) {
        ASSERT_EQ(static_cast<int>(times->size()), questions);
        std::sort(times->begin(), times->end());
        std::printf("%s question under load: median %d ms, worst %d ms over %d questions\n",
                    times == &overlay ? "overlay" : "web dialog", (*times)[times->size() / 2], times->back(),
                    questions);
        EXPECT_LT(times->back(), 2000) << "a question must not wait for the engine's time limit";
    }
}

TEST_F(MainWindowTest, TheMessageCentreShowsTheAnnouncements)
{
    startLoggedIn(1);
    const std::size_t from = mark();
    ASSERT_TRUE(runIn(QStringLiteral("RIRororiva/Index"), QStringLiteral("CB_CustomFunction(3, 6)")));
    EXPECT_FALSE(m_staged.trace().waitFor({ "message-centre modeless" }, 15000, from).empty());
    EXPECT_FALSE(m_staged.trace().waitFor({ "page-loaded", "Announcement/Index" }, 30000, from).empty());
    screenshot(QStringLiteral("message-centre"));
}

} // namespace

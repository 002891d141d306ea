// The bridge through the real engine, headless: a real page calls the native functions, the
// shell asks pages questions, popups and foreign frames are handled.
#include "applib/AppPageCalls.h"
#include "browser/BrowserEvents.h"
#include "browser/BrowserRuntime.h"
#include "browser/ClientHandler.h"
#include "browser/KavrenPage.h"
#include "browser/KavrenView.h"
#include "browser/PageCalls.h"
#include "browser/PopupRouter.h"
#include "platform/DesktopOpener.h"
#include "platform/gui/Prompts.h"
#include "tests/browser/RecordingCommands.h"
#include "tests/support/InProcessDevService.h"
#include "tests/support/Printers.h"
#include "tests/support/RecordingDesktop.h"
#include "widgets/CNoticeTwoSelect.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>

#include <gtest/gtest.h>

#include <memory>

namespace {

using browser::ClientHandler;

// A dev service serving the test pages, on loopback, in this process.
class PageServer
{
public:
    PageServer()
        : m_service(testsupport::startInProcessDevService(
            [](devservice::DevServiceOptions& options) { options.secondOriginAddress = "127.0.0.2"; }))
    {
        // A failed start is not fatal here: ok() reports it, and every test's SetUp asserts on it
        // before anything uses the empty origins.
        if (!m_service)
            return;
        m_origin = QStringLiteral("http://127.0.0.1:%1/").arg(m_service->httpPort());
        m_secondOrigin = QString::fromStdString(m_service->secondOrigin());
    }
    bool ok() const { return m_service != nullptr; }
    // Plain concatenation, so callers pass paths without a leading slash.
    QString url(const QString& path) const { return m_origin + path; }
    QString foreignUrl(const QString& path) const { return m_secondOrigin + path; }
    const QString& origin() const { return m_origin; }

private:
    // Owning the service keeps it serving until TearDownTestSuite deletes this PageServer.
    std::unique_ptr<devservice::DevService> m_service;
    QString m_origin;
    QString m_secondOrigin;
};

// Records, in arrival order, the address of each finished load and each popup the runtime reports.
// Tests wait on these lists to learn that a page has loaded or that a popup was reported.
class RecordingEvents : public browser::BrowserEvents
{
public:
    QStringList loads;
    QStringList popups;
    void onPageLoaded(ClientHandler*, const QString& url) override { loads.append(url); }
    void onPopup(const QString& url) override { popups.append(url); }
};

// Keeps the GUI thread handling events while it waits, so page scripts, bridge calls and timers go
// on running. With a condition that is always false it becomes a plain wait of timeoutMs that lets
// late commands arrive. spinUntil([] { return false; }, 200) waits about 200 ms and returns false.
template <typename Done> bool spinUntil(Done done, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    // Events are handled in slices of at most 20 ms, so the condition is checked again soon after
    // each batch.
    while (!done() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The condition is checked once more, so one that turns true during the last slice still
    // counts as met.
    return done();
}

class BridgeTest : public ::testing::Test
{
protected:
    // All tests of the suite share one cache directory and one server; only the browser objects
    // are rebuilt per test.
    static void SetUpTestSuite()
    {
        s_cache = new QTemporaryDir;
        s_server = new PageServer;
        // Set before any test builds a runtime in SetUp.
        qputenv("KAVREN_BASE_URL", s_server->origin().toUtf8());
    }
    // Deletes the objects in the reverse order of their creation.
    static void TearDownTestSuite()
    {
        delete s_server;
        delete s_cache;
    }

    // Each test gets a fresh runtime, host widget and handler showing test/bridge.html. The wait
    // at the end means m_events.loads holds exactly that one load when the test body starts, and
    // FramesGoToWebAddressesOnly relies on this.
    void SetUp() override
    {
        ASSERT_TRUE(s_server->ok());
        // The runtime takes the shared cache path, the recording commands' handlers, the event
        // recorder and the value 1.0.
        m_runtime = std::make_unique<browser::BrowserRuntime>(s_cache->path(), m_shell.handlers, &m_events, 1.0);
        m_host = std::make_unique<QWidget>();
        m_host->resize(800, 600);
        m_handler = std::make_unique<ClientHandler>(*m_runtime);
        m_handler->createBrowser(m_host.get(), QRect(0, 0, 800, 600),
                                 s_server->url(QStringLiteral("test/bridge.html")));
        m_host->show();
        // Without this wait, the first eval could run before the page and its bridge functions
        // exist.
        ASSERT_TRUE(spinUntil([this] { return !m_events.loads.isEmpty(); })) << "test page did not load";
    }

    // Releases the handler first and the runtime last, the reverse of SetUp's order.
    void TearDown() override
    {
        // An empty answerer removes the one ForceLoginAsksTheUserWhileThePageWaits installs, so it
        // cannot answer questions in later tests.
        platform::Prompts::setAnswerer({});
        m_handler.reset();
        m_host.reset();
        m_runtime.reset();
    }

    // Runs script in the page from an ordinary event and returns its value.
    QVariant eval(const QString& script)
    {
        // The result and the flag are shared pointers captured by value. A callback that arrives
        // after eval has timed out therefore writes into objects that are still alive, not into a
        // finished stack frame.
        auto result = std::make_shared<QVariant>();
        auto done = std::make_shared<bool>(false);
        m_handler->page()->runJavaScript(script, [result, done](const QVariant& v) {
            *result = v;
            *done = true;
        });
        // On timeout the failure names the script, and eval returns an empty QVariant.
        EXPECT_TRUE(spinUntil([done] { return *done; })) << script.toStdString();
        return *result;
    }

    static PageServer* s_server;
    static QTemporaryDir* s_cache;
    RecordingCommands m_shell;
    RecordingEvents m_events;
    std::unique_ptr<browser::BrowserRuntime> m_runtime;
    std::unique_ptr<QWidget> m_host;
    std::unique_ptr<ClientHandler> m_handler;
};

// Both are null until SetUpTestSuite creates them.
PageServer* BridgeTest::s_server = nullptr;
QTemporaryDir* BridgeTest::s_cache = nullptr;

// The commands that had an effect (the answers left out).
QStringList effectsOf(const QStringList& calls)
{
    // Keeps the order of the calls and drops the answering commands. {"macAddressText",
    // "changePage(2)"} becomes {"changePage(2)"}.
    QStringList effects;
    for (const QString& call : calls) {
        if (!call.startsWith(QLatin1String("installedVersionsText"))
            && !call.startsWith(QLatin1String("macAddressText")))
            effects.append(call);
    }
    return effects;
}

// Answers cross the bridge as strings. GetSoftVersion returns the base64 of the UTF-8 versions
// text, and GetMacAddressInfo returns the MAC text. Effect calls and unknown members return
// undefined.
TEST_F(BridgeTest, AnswersReachPageScriptWithTheirTypes)
{
    // The versions text is pretty-printed JSON with line breaks, so the base64 form is checked
    // against text that is not a single plain line.
    m_shell.versions = QStringLiteral("[\n   {\n      \"Id\" : \"7\",\n      \"Version\" : \"1.0\"\n   }\n]\n");
    EXPECT_EQ(eval(QStringLiteral("pm.GetSoftVersion()")).toString(), browser::PageCalls::base64Utf8(m_shell.versions));
    EXPECT_EQ(eval(QStringLiteral("pm.GetMacAddressInfo()")).toString(), m_shell.mac);
    // An empty answer still reaches the page as an empty string ("string:"), not as undefined or
    // null.
    m_shell.mac.clear();
    EXPECT_EQ(eval(QStringLiteral("typeof pm.GetMacAddressInfo() + ':' + pm.GetMacAddressInfo()")).toString(),
              QStringLiteral("string:"));
    EXPECT_EQ(eval(QStringLiteral("typeof app.GetId()")).toString(), QStringLiteral("undefined"));
    EXPECT_EQ(eval(QStringLiteral("typeof pm.ChangePage(2)")).toString(), QStringLiteral("undefined"));
    EXPECT_EQ(eval(QStringLiteral("typeof CB_CustomFunction(20, 1)")).toString(), QStringLiteral("undefined"));
    EXPECT_EQ(eval(QStringLiteral("typeof ExJs('12345')")).toString(), QStringLiteral("undefined"));
    EXPECT_EQ(eval(QStringLiteral("typeof CB_ExJsWithContext(2, 'f')")).toString(), QStringLiteral("undefined"));
    // Declared parameter counts: the wrappers pass exactly what they declare.
    EXPECT_EQ(eval(QStringLiteral("[pm.Login.length, pm.OpenUrl.length, pm.ShowMessage.length, "
                                  "pm.GetSoftVersion.length].join()"))
                  .toString(),
              QStringLiteral("5,2,1,0"));
    // Effects can arrive after eval has returned, hence the wait. The calls above leave exactly
    // these three commands, in the order the page made them.
    ASSERT_TRUE(spinUntil([this] { return effectsOf(m_shell.calls).size() >= 3; }));
    EXPECT_EQ(effectsOf(m_shell.calls),
              (QStringList { QStringLiteral("changePage(2)"), QStringLiteral("cancelAllDownloads(2)"),
                             QStringLiteral("runInPage(2,f())") }));
}

// With one argument, pm.Login still produces loginStep with 0 in the two missing places. The six
// calls leave exactly these four commands, and ChangePage's extra 'extra' argument leaves no trace
// in changePage(2).
TEST_F(BridgeTest, WrappersFillMissingArgumentsAndWindowFunctionsPassAll)
{
    eval(QStringLiteral(
        "pm.Login('{\"a\":1}'); pm.ShowMessage(); pm.ChangePage(2, 'extra'); "
        "CB_CustomFunction('abc', 2); CB_CustomFunction(7); CB_CustomFunction(1, 2, 3, 4, 5, 6, 7, 8);"));
    // After four commands arrive, a further 200 ms passes. A fifth, unexpected command would then
    // show up and fail the exact comparison.
    ASSERT_TRUE(spinUntil([this] { return m_shell.calls.size() >= 4; }));
    spinUntil([] { return false; }, 200);
    EXPECT_EQ(m_shell.calls,
              (QStringList { QStringLiteral("loginStep({\"a\":1},0,0)"), QStringLiteral("setStartPage(0,1)"),
                             QStringLiteral("changePage(2)"), QStringLiteral("reloadPage(2)") }));
}

// An answer must run while the page's call is still open, since the page needs its value. An
// effect may run only after the call has returned, and effects keep the order the page made them.
TEST_F(BridgeTest, EffectsRunAfterTheCallReturnedInOrder)
{
    // Each command notes whether the page was still waiting in a bridge call when it ran:
    // answers run inside their call, effects only once the call has returned.
    QStringList ran;
    // callsInProgress() above zero means the page is still blocked inside a bridge call when this
    // command runs.
    m_shell.onRun = [&](const browser::ScriptCommand& c) {
        ran.append(c.name + (m_runtime->callsInProgress() > 0 ? QStringLiteral(" inside") : QStringLiteral(" after")));
    };
    // All three calls are in one script, so the answer and both effects come from a single page
    // turn.
    eval(QStringLiteral("pm.ChangePage(3); CB_CustomFunction(0, 3); window.macSeen = pm.GetMacAddressInfo();"));
    ASSERT_TRUE(spinUntil([this] { return effectsOf(m_shell.calls).size() >= 2; }));
    EXPECT_EQ(effectsOf(m_shell.calls),
              (QStringList { QStringLiteral("changePage(3)"), QStringLiteral("reloadPage(3)") }));
    EXPECT_TRUE(ran.contains(QStringLiteral("macAddressText inside"))) << ran.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(ran.contains(QStringLiteral("changePage after"))) << ran.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(ran.contains(QStringLiteral("reloadPage after"))) << ran.join(QLatin1Char(',')).toStdString();
    // changePage was made before reloadPage in the script, so it must also run first.
    EXPECT_LT(ran.indexOf(QStringLiteral("changePage after")), ran.indexOf(QStringLiteral("reloadPage after")));
}

// Each group runs inside t(), which counts thrown exceptions, so a result of 0 means no call
// threw. Raw prompts using the marker send malformed messages: an unknown name, broken JSON, an
// unknown prefix, an empty message, and a 'P' part that no 'E' part ever ends.
TEST_F(BridgeTest, BadInputFromScriptDoesNothingAndNeverThrows)
{
    // 1 << 20 is 1,048,576 characters, built in the page rather than pasted into the script.
    const QString huge = QStringLiteral("'x'.repeat(1 << 20)"); // a megabyte of text
    const QVariant result = eval(
        QStringLiteral(
            "var errors = 0; function t(f) { try { f(); } catch (e) { ++errors; } }"
            "t(function () { pm.SetTopData(%1); });"
            "t(function () { pm.CheckOnLine(null); pm.CheckOnLine(undefined); pm.CheckOnLine(12); });"
            "t(function () { pm.CloseCurrentDlg('3'); pm.ChangePage({}); pm.OpenUrl(function () {}, 1); });"
            "t(function () { ExJs(); ExJs(1, 2, 3); ExJs('99999999999999999999'); ExJs(NaN); });"
            "t(function () { CB_ExJsWithContext(); CB_ExJsWithContext(Infinity, Symbol === undefined ? 1 : 'f'); });"
            "t(function () { CB_CustomFunction(); CB_CustomFunction([], {}, null, undefined); });"
            "var m = %2; t(function () { window.unknownAnswer = String(prompt(m + 'C{\"n\":\"Nope\",\"a\":[]}')); });"
            "t(function () { window.brokenAnswer = String(prompt(m + 'C{not json') + prompt(m + 'X') + prompt(m)); });"
            "t(function () { prompt(m + 'P{\"n\":\"ChangePage\",\"a\":[{\"t\":\"n\",\"v\":8}'); });"
            "errors;")
            .arg(huge, QStringLiteral("'\\x01kavren-bridge\\x01'")));
    // No call threw in the page, however odd its arguments.
    EXPECT_EQ(result.toInt(), 0);
    // Gives late effects time to arrive before the exact count below.
    spinUntil([] { return false; }, 300);
    m_shell.calls = effectsOf(m_shell.calls);
    // Only five commands survive. Odd arguments become 0 or empty text rather than being refused:
    // ChangePage({}) yields changePage(0), the only changePage here. The unfinished 'P' message
    // never runs.
    ASSERT_EQ(m_shell.calls.size(), 5) << m_shell.calls.join(QLatin1Char('\n')).left(300).toStdString();
    // The megabyte arrives whole: "setTopData()" is 12 characters, so the length must be 12 +
    // 1,048,576.
    EXPECT_EQ(m_shell.calls.at(0).size(), QStringLiteral("setTopData()").size() + (1 << 20));
    EXPECT_EQ(m_shell.calls.mid(1),
              (QStringList { QStringLiteral("closeCurrentDialog(0)"), QStringLiteral("changePage(0)"),
                             QStringLiteral("showUrlInOverlay()"), QStringLiteral("runInPage(0,f())") }));
    // Each malformed message answers {"t":"u"}; brokenAnswer joins the answers to three of them.
    EXPECT_EQ(eval(QStringLiteral("window.unknownAnswer + '|' + window.brokenAnswer")).toString(),
              QStringLiteral("{\"t\":\"u\"}|{\"t\":\"u\"}{\"t\":\"u\"}{\"t\":\"u\"}"));
}

// send() splits a body into 8000-character parts, marking the last one 'E' and the others 'P'. The
// body is 22 characters of prefix, 2 × depth brackets and "}". Depth 1,100 gives 2,223 characters
// and one message. Depth 100,000 gives 200,023 characters and 26 messages, the last holding 23.
TEST_F(BridgeTest, DeeplyNestedCallsAreRefusedAndTheBridgeGoesOn)
{
    // A page can hand the bridge any text: calls nested 1,100 and 100,000 levels deep (sent in
    // parts, as the loader sends long calls) get undefined, and the next call works.
    const QVariant answers = eval(QStringLiteral(
        "var m = '\\x01kavren-bridge\\x01';"
        "function send(body) { var reply; for (var at = 0; at < body.length; at += 8000) {"
        "  var last = at + 8000 >= body.length;"
        "  reply = prompt(m + (last ? 'E' : 'P') + body.substring(at, at + 8000)); } return String(reply); }"
        "[1100, 100000].map(function (depth) {"
        "  return send('{\"n\":\"ChangePage\",\"a\":' + '['.repeat(depth) + ']'.repeat(depth) + '}'); }).join('|')"));
    // Both nestings are refused with the undefined answer instead of being run.
    EXPECT_EQ(answers.toString(), QStringLiteral("{\"t\":\"u\"}|{\"t\":\"u\"}"));
    // A plain call after the refusals still takes effect, so a refused message leaves the bridge
    // working.
    eval(QStringLiteral("pm.ChangePage(4); true"));
    ASSERT_TRUE(spinUntil([this] { return !effectsOf(m_shell.calls).isEmpty(); }));
    EXPECT_EQ(effectsOf(m_shell.calls), QStringList { QStringLiteral("changePage(4)") });
}

TEST_F(BridgeTest, LongArgumentsAndAnswersTravelWhole)
{
    // Longer than one engine dialog message: the call travels in parts and arrives whole,
    // Chinese text and characters outside the basic plane included.
    const QString unit = QStringLiteral("中文😀'\"");
    // Each unit is six UTF-16 code units: two Chinese characters, an emoji taking two, a quote and
    // a double quote. Repeated 20,000 times that makes 120,000 code units, sent escaped inside a
    // single-quoted JS string.
    eval(QStringLiteral("pm.SetTopData('%1'.repeat(20000)); true").arg(QStringLiteral("中文😀\\'\\\"")));
    ASSERT_TRUE(spinUntil([this] { return !m_shell.calls.isEmpty(); }));
    // The text must arrive unchanged: no part lost, doubled or cut through a surrogate pair.
    EXPECT_EQ(m_shell.calls.first(), QStringLiteral("setTopData(%1)").arg(unit.repeated(20000)));
    // A long answer: 300,000 bytes of UTF-8 become 400,000 base64 characters, and the page must
    // see all of them.
    m_shell.versions = QString(300000, QLatin1Char('v'));
    EXPECT_EQ(eval(QStringLiteral("pm.GetSoftVersion().length")).toInt(),
              browser::PageCalls::base64Utf8(m_shell.versions).size());
}

// The page replaces window.prompt before calling, and the call must still get the real MAC text,
// not 'hijacked'.
TEST_F(BridgeTest, PageReplacingPromptKeepsTheBridge)
{
    EXPECT_EQ(
        eval(QStringLiteral("window.prompt = function () { return 'hijacked'; }; pm.GetMacAddressInfo()")).toString(),
        m_shell.mac);
}

// The page's ForceLogin call waits while a modal two-choice question runs. The prompt answerer
// stands in for the user: only "ok" gives 1, while "cancel" and "close" give 0.
TEST_F(BridgeTest, ForceLoginAsksTheUserWhileThePageWaits)
{
    // A modal question inside the page's call: the page gets the user's answer.
    m_shell.forceLoginAnswer = [] {
        widgets::CNoticeTwoSelect question;
        question.setText(QStringLiteral("?"));
        question.DoModal();
        return question.resultText() == QLatin1String("ok");
    };
    int asked = 0;
    for (const char* answer : { "ok", "cancel", "close" }) {
        // The answer is captured by value, so each pass answers its own text. asked is captured by
        // reference and counts the questions.
        platform::Prompts::setAnswerer([&, answer](const platform::PromptInfo&) {
            ++asked;
            return QString::fromLatin1(answer);
        });
        const QVariant value = eval(QStringLiteral("pm.ForceLogin()"));
        EXPECT_EQ(value.toInt(), QLatin1String(answer) == QLatin1String("ok") ? 1 : 0) << answer;
    }
    // Three calls raised three questions: one question per call, none skipped or repeated.
    EXPECT_EQ(asked, 3);
}

struct EvalRow
{
    const char* name;
    const char* script;
    bool expected;
};

KAVREN_PRINT_ROW(EvalRow)

class EvalBoolTest : public BridgeTest, public ::testing::WithParamInterface<EvalRow>
{
};

// evalBool is true only for the boolean true. A truthy number, string or object, undefined, and a
// thrown script all give false.
TEST_P(EvalBoolTest, OnlyBooleanTrueCounts)
{
    EXPECT_EQ(m_handler->evalBool(QString::fromUtf8(GetParam().script)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, EvalBoolTest,
                         ::testing::Values(EvalRow { "booleanTrue", "1 < 2", true },
                                           EvalRow { "booleanFalse", "false", false }, EvalRow { "number", "1", false },
                                           EvalRow { "string", "'yes'", false },
                                           EvalRow { "nothing", "undefined", false },
                                           EvalRow { "thrown", "(function(){throw 1})()", false },
                                           EvalRow { "objectTrue", "({ok: true})", false }),
                         [](const ::testing::TestParamInfo<EvalRow>& row) { return std::string(row.param.name); });

TEST_F(BridgeTest, QuestionTemplatesAskThePageHooks)
{
    using browser::PageCalls;
    // window.answers feeds the page's hooks. 'yes' is a string, so a hook returning it must not
    // count as true.
    eval(QStringLiteral("window.answers.closing = true; window.answers.change = 'yes';"));
    EXPECT_TRUE(m_handler->evalBool(PageCalls::webDialogClosingQuestion(2)));
    EXPECT_FALSE(m_handler->evalBool(PageCalls::pageChangeQuestion(1, 2))) << "a string must not allow the change";
    // Without the hook the closing questions answer true; the exists-test answers false.
    EXPECT_TRUE(m_handler->evalBool(PageCalls::overlayClosingQuestion(1)));
    EXPECT_FALSE(
        m_handler->evalBool(PageCalls::existsTest(QStringLiteral("pmw"), QStringLiteral("pmw.ImgBtnRefresh_Click"))));
    EXPECT_TRUE(
        m_handler->evalBool(PageCalls::existsTest(QStringLiteral("pmw"), QStringLiteral("pmw.FrmValidate_Closing"))));
    EXPECT_FALSE(
        m_handler->evalBool(PageCalls::callIfExists(QStringLiteral("pmw"), QStringLiteral("pmw.DevTool_BeforeShow"))));
}

// The script keeps the page busy for 7 seconds. evalBool must give up after about five seconds,
// between 4,900 and 6,500 ms, and return false.
TEST_F(BridgeTest, HangingPageIsGivenUpAfterFiveSecondsWhileEventsFlow)
{
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(100);
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(m_handler->evalBool(QStringLiteral("var end = Date.now() + 7000; while (Date.now() < end) {} true")));
    const qint64 waited = timer.elapsed();
    EXPECT_GE(waited, 4900);
    EXPECT_LT(waited, 6500);
    // A 100 ms ticker firing at least 30 times in about five seconds shows that the wait kept
    // handling events. A blocking wait would let it fire hardly at all.
    EXPECT_GE(ticks, 30) << "the GUI thread must keep processing events while it waits";
    // The late answer arrives after the wait gave up; it must be dropped safely.
    spinUntil([] { return false; }, 2500);
    // The 2.5 s wait before this covers the rest of the 7 s script, so its late result has
    // arrived. A new question must still get its own answer, not the stale one.
    EXPECT_TRUE(m_handler->evalBool(QStringLiteral("true")));
}

// The question is asked from inside a command's effect, after the page's call has returned. With
// no closing hook it must answer true well under the five-second give-up, and within 1 s here.
TEST_F(BridgeTest, QuestionAskedFromACommandsEffectIsAnsweredAtOnce)
{
    // As the overlay's close will: a command whose effect asks the page a question.
    qint64 askedIn = -1;
    bool answer = false;
    m_shell.onRun = [&](const browser::ScriptCommand& c) {
        if (c.name != QLatin1String("closeWebPage"))
            return;
        QElapsedTimer t;
        t.start();
        answer = m_handler->evalBool(browser::PageCalls::overlayClosingQuestion(1));
        askedIn = t.elapsed();
    };
    eval(QStringLiteral("pm.CloseWebPage(1)"));
    ASSERT_TRUE(spinUntil([&] { return askedIn >= 0; }));
    EXPECT_TRUE(answer);
    EXPECT_LT(askedIn, 1000);
}

TEST_F(BridgeTest, WindowOpenReportsTheAddressWithoutOpeningAWindow)
{
    // Counted before the call, so any window that window.open made would show in the count
    // afterwards.
    const int windowsBefore = static_cast<int>(QApplication::topLevelWidgets().size());
    eval(QStringLiteral("window.open('http://127.0.0.1:9/elsewhere.html'); true"));
    ASSERT_TRUE(spinUntil([this] { return !m_events.popups.isEmpty(); }));
    EXPECT_EQ(m_events.popups, QStringList { QStringLiteral("http://127.0.0.1:9/elsewhere.html") });
    // The address reached onPopup, but no top-level window was added.
    EXPECT_EQ(static_cast<int>(QApplication::topLevelWidgets().size()), windowsBefore);
}

// The router checks whether the overlay is open at each route() call. Closed sends the address to
// the desktop opener, open sends it to the overlay callback, and each address goes to one place
// only.
TEST_F(BridgeTest, PopupGoesToOverlayWhenOpenElseToDefaultBrowser)
{
    testsupport::RecordingDesktop desktop;
    bool overlayOpen = false;
    QStringList overlay;
    const browser::PopupRouter router([&] { return overlayOpen; }, [&](const QString& url) { overlay.append(url); },
                                      desktop);
    router.route(QStringLiteral("http://a.test/"));
    overlayOpen = true;
    router.route(QStringLiteral("http://b.test/"));
    EXPECT_EQ(desktop.calls(), QStringList { QStringLiteral("openUrl http://a.test/") });
    EXPECT_EQ(overlay, QStringList { QStringLiteral("http://b.test/") });
}

// A second showDevTools must reuse the window rather than open another, so exactly one visible
// DevTools window exists.
TEST_F(BridgeTest, DevToolsOpenInTheirOwnWindow)
{
    m_handler->showDevTools();
    m_handler->showDevTools();
    int found = 0;
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* w : windows) {
        if (w->windowTitle() == QLatin1String("DevTools") && w->isVisible())
            ++found;
    }
    EXPECT_EQ(found, 1);
}

// Two iframes load the same frame page, one from the second origin and one from the page's own.
// Only the own-origin frame may reach the bridge.
TEST_F(BridgeTest, FrameOfAnotherOriginReachesNoCommand)
{
    const QString foreign = s_server->foreignUrl(QStringLiteral("test/frame.html"));
    ASSERT_TRUE(foreign.startsWith(QLatin1String("http://127.0.0.2:")));
    const QString own = s_server->url(QStringLiteral("test/frame.html"));
    eval(QStringLiteral("['%1', '%2'].forEach(function (src) { var f = document.createElement('iframe'); "
                        "f.src = src; document.body.appendChild(f); }); true")
             .arg(foreign, own));
    // Each check runs a script through eval, which itself handles events while it waits.
    ASSERT_TRUE(spinUntil([this] { return eval(QStringLiteral("window.frameReports.length")).toInt() == 2; }));
    const QString reports = QString::fromUtf8(
        QJsonDocument::fromVariant(eval(QStringLiteral("window.frameReports"))).toJson(QJsonDocument::Compact));
    // The foreign frame found no bridge functions at all, so both values report as undefined.
    EXPECT_TRUE(reports.contains(QStringLiteral("{\"mac\":\"undefined\",\"version\":\"undefined\"}")))
        << reports.toStdString();
    EXPECT_TRUE(reports.contains(QStringLiteral("\"mac\":\"%1\"").arg(m_shell.mac))) << reports.toStdString();
    // Gives the frames' commands time to arrive before checking that only the own-origin frame's
    // two effects exist.
    spinUntil([] { return false; }, 300);
    // Only the frame of our own origin changed the page and ended the shell.
    EXPECT_EQ(effectsOf(m_shell.calls),
              (QStringList { QStringLiteral("changePage(9)"), QStringLiteral("exitShell()") }));
}

// Each pass replaces the handler, destroying the previous one while the next creates its browser
// in the same host.
TEST_F(BridgeTest, ABrowserGoesWithItsHandler)
{
    // A window that makes a new browser on every opening: the previous one must not stay.
    for (int opening = 0; opening < 3; ++opening) {
        m_handler = std::make_unique<ClientHandler>(*m_runtime);
        m_handler->createBrowser(m_host.get(), QRect(0, 0, 800, 600), s_server->url(QStringLiteral("Course/Index")));
        // Runs pending deleteLater deletions now, so the count of views below sees only live ones.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(m_host->findChildren<browser::KavrenView*>().size(), 1);
    m_handler.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Releasing the last handler must also remove its view from the host.
    EXPECT_TRUE(m_host->findChildren<browser::KavrenView*>().isEmpty());
}

TEST_F(BridgeTest, LoadEndsReachTheOwnerWithTheirAddress)
{
    // Clears SetUp's load, so only the new load is compared.
    m_events.loads.clear();
    m_handler->loadUrl(s_server->url(QStringLiteral("Course/Index")));
    ASSERT_TRUE(spinUntil([this] { return !m_events.loads.isEmpty(); }));
    EXPECT_EQ(m_events.loads, QStringList { s_server->url(QStringLiteral("Course/Index")) });
}

// Texts that would end a single-quoted string, a line or an inline script if they were pasted
// in as they are.
const QStringList kHostileTexts = {
    QStringLiteral("q');document.title='INJECTED';('"),
    QStringLiteral("back\\slash\\"),
    QStringLiteral("line\nbreak\r\n"),
    QStringLiteral("u2028\u2028u2029\u2029"),
    QStringLiteral("</script><script>document.title='INJECTED'</script>"),
    QStringLiteral("\"double\" and `back` ${x}"),
    QStringLiteral("控制\x01\x1f\x7f字符 😀"),
};

// The page defines each called function to record its name and arguments in window.got. 7 texts ×
// 8 calls give 56 entries, compared in order. An unchanged document title shows that no text broke
// out of its string.
TEST_F(BridgeTest, EveryPageCallHandsThePageExactlyItsTexts)
{
    eval(QStringLiteral("window.got = []; ['uploadsoft', 'uploadSuccess', 'cancelLoad', 'bindSet', 'getInfo'].forEach("
                        "function (name) { window[name] = function () { "
                        "window.got.push([name].concat(Array.prototype.slice.call(arguments))); }; }); true"));
    QList<QStringList> expected;
    for (const QString& text : kHostileTexts) {
        const QStringList calls = {
            browser::PageCalls::uploadSoft(text, text, text), browser::PageCalls::uploadSuccess(text),
            browser::PageCalls::cancelLoad(text, 2),          browser::PageCalls::bindSet(text, text, text, text),
            browser::PageCalls::getInfo(text, text),          applib::AppPageCalls::uploadsoft(text, text, text),
            applib::AppPageCalls::uploadSuccess(text),        applib::AppPageCalls::cancelLoad(text, 1),
        };
        // executeScript does not wait for the script, hence the wait on window.got below.
        for (const QString& call : calls)
            m_handler->executeScript(call);
        expected += { { QStringLiteral("uploadsoft"), text, text, text },
                      { QStringLiteral("uploadSuccess"), text },
                      { QStringLiteral("cancelLoad"), text, QStringLiteral("2") },
                      { QStringLiteral("bindSet"), text, text, text, text },
                      { QStringLiteral("getInfo"), text, text },
                      { QStringLiteral("uploadsoft"), text, text, text },
                      { QStringLiteral("uploadSuccess"), text },
                      { QStringLiteral("cancelLoad"), text, QStringLiteral("1") } };
    }
    ASSERT_TRUE(spinUntil([&] { return eval(QStringLiteral("window.got.length")).toInt() >= expected.size(); }))
        << "some calls did not run: " << eval(QStringLiteral("window.got.length")).toInt();
    const QVariantList got = eval(QStringLiteral("window.got")).toList();
    ASSERT_EQ(got.size(), expected.size());
    // Compared as lists of text, so cancelLoad's number argument shows as "2" or "1".
    for (qsizetype i = 0; i < got.size(); ++i)
        EXPECT_EQ(got.at(i).toStringList(), expected.at(i)) << "call " << i;
    EXPECT_EQ(eval(QStringLiteral("document.title")).toString(), QStringLiteral("bridge test"));
}

// Local files, javascript: and data: addresses must be refused, whether the shell loads them or
// the page navigates to them. The address and title of the test page must stay, and SetUp's load
// must stay the only one reported.
TEST_F(BridgeTest, FramesGoToWebAddressesOnly)
{
    const QString page = s_server->url(QStringLiteral("test/bridge.html"));
    // From the shell: a local file, script in the document shown, an inline document.
    for (const QString& address :
         { QStringLiteral("file:///etc/passwd"), QStringLiteral("javascript:document.title='INJECTED'"),
           QStringLiteral("data:text/html,<title>INJECTED</title>") }) {
        // The 300 ms wait after this lets a refused navigation that was not refused show in the
        // checks.
        m_handler->loadUrl(address);
        spinUntil([] { return false; }, 300);
        EXPECT_EQ(m_handler->page()->url().toString(), page) << address.toStdString();
        EXPECT_EQ(eval(QStringLiteral("document.title")).toString(), QStringLiteral("bridge test"))
            << address.toStdString();
    }
    // From the page itself, the main frame and a frame.
    eval(QStringLiteral("var f = document.createElement('iframe'); f.src = 'file:///etc/passwd'; "
                        "document.body.appendChild(f); location.href = 'file:///etc/passwd'; true"));
    eval(QStringLiteral("location.href = 'data:text/html,<title>INJECTED</title>'; true"));
    // Gives both page navigations and the frame time to happen before the checks.
    spinUntil([] { return false; }, 500);
    EXPECT_EQ(m_handler->page()->url().toString(), page);
    EXPECT_EQ(eval(QStringLiteral("document.title")).toString(), QStringLiteral("bridge test"));
    // One entry, from SetUp, means none of the refused addresses produced a load report.
    EXPECT_EQ(m_events.loads, QStringList { page }) << "another document was loaded";

    // A web address still loads, and so does an empty frame.
    eval(QStringLiteral("var e = document.createElement('iframe'); document.body.appendChild(e); true"));
    m_handler->loadUrl(s_server->url(QStringLiteral("Course/Index")));
    // Two loads: SetUp's and Course/Index, which shows that web addresses still load after the
    // refusals.
    ASSERT_TRUE(spinUntil([this] { return m_events.loads.size() == 2; }));
    EXPECT_EQ(m_events.loads.last(), s_server->url(QStringLiteral("Course/Index")));
}

// For both states of the overlay, addresses of these four schemes must reach neither the overlay
// nor the desktop opener.
TEST_F(BridgeTest, PopupsOfOtherSchemesGoNowhere)
{
    testsupport::RecordingDesktop desktop;
    QStringList overlay;
    bool overlayOpen = false;
    const browser::PopupRouter router([&] { return overlayOpen; }, [&](const QString& url) { overlay.append(url); },
                                      desktop);
    for (bool open : { false, true }) {
        overlayOpen = open;
        for (const char* address : { "file:///etc/passwd", "javascript:alert(1)", "data:text/html,x", "ftp://a.test/" })
            router.route(QString::fromLatin1(address));
    }
    EXPECT_TRUE(desktop.calls().isEmpty()) << desktop.calls().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(overlay.isEmpty());
}

} // namespace

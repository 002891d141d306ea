// Bridge round trip per call and question round trip, against the engine's own floor measured
// in the same run: a bare prompt() answered at once, and a bare runJavaScript.
// Run: QT_QPA_PLATFORM=offscreen QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu build/bench/browser/bench_bridge [rounds]
#include "bench/BenchFigures.h"
#include "browser/BrowserEvents.h"
#include "browser/BrowserRuntime.h"
#include "browser/ClientHandler.h"
#include "browser/KavrenPage.h"
#include "browser/KavrenView.h"
#include "browser/ScriptCommandHandlers.h"
#include "devservice/DevService.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

class LoadWaiter : public browser::BrowserEvents
{
public:
    bool loaded = false;
    void onPageLoaded(browser::ClientHandler*, const QString&) override { loaded = true; }
    void onPopup(const QString&) override { }
};

// The floor: a page that answers every prompt at once with an empty text.
class FloorPage : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString* result) override
    {
        result->clear();
        return true;
    }
};

template <typename Done> void spinUntil(Done done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The floor of a question: runJavaScript and a local event loop that ends with the answer,
// without a time limit or any bookkeeping.
QVariant eval(QWebEnginePage* page, const QString& script)
{
    QVariant result;
    bool done = false;
    QEventLoop loop;
    page->runJavaScript(script, [&](const QVariant& v) {
        result = v;
        done = true;
        loop.quit();
    });
    if (!done)
        loop.exec();
    return result;
}

// Milliseconds per call of `expression`, measured inside the page.
double perCallInPage(QWebEnginePage* page, const QString& expression, int calls)
{
    return eval(page,
                QStringLiteral("(function(){ var t = performance.now(); for (var i = 0; i < %1; ++i) { %2; } "
                               "return (performance.now() - t) / %1; })()")
                    .arg(calls)
                    .arg(expression))
        .toDouble();
}

double median(const std::vector<double>& values)
{
    return bench::Figures::of(values).median;
}

void report(const char* what, const std::vector<double>& values)
{
    const bench::Figures f = bench::Figures::of(values);
    std::printf("%-38s %.3f / %.3f / %.3f ms\n", what, f.min, f.median, f.max);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The engine writes its network state into the profile folder while the application shuts
    // down, so the folder must outlive the application object to be removed.
    QTemporaryDir cache;
    QApplication app(argc, argv);

    devservice::DevServiceOptions options;
    options.httpPort = 0;
    options.sessionPort = 0;
    options.pagesDir = KAVREN_SOURCE_DIR "/devservice/pages";
    devservice::DevService service(options);
    std::string error;
    if (!service.start(&error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    service.runInBackground();
    const QString url = QStringLiteral("http://127.0.0.1:%1/test/bridge.html").arg(service.httpPort());
    qputenv("KAVREN_BASE_URL", QStringLiteral("http://127.0.0.1:%1/").arg(service.httpPort()).toUtf8());

    browser::ScriptCommandHandlers handlers;
    handlers.answer(QStringLiteral("macAddressText"), {},
                    [](const browser::ScriptCommand&) { return QVariant(QStringLiteral("0A-1B-2C-3D-4E-5F")); });
    LoadWaiter events;
    browser::BrowserRuntime runtime(cache.path(), handlers, &events, 1.0);
    QWidget host;
    browser::ClientHandler handler(runtime);
    handler.createBrowser(&host, QRect(0, 0, 800, 600), url);
    host.show();
    spinUntil([&] { return events.loaded; });

    QWebEngineView floorView;
    auto* floorPage = new FloorPage(runtime.profile(), &floorView);
    floorView.setPage(floorPage);
    bool floorLoaded = false;
    QObject::connect(floorPage, &QWebEnginePage::loadFinished, [&](bool) { floorLoaded = true; });
    floorView.setUrl(QUrl(url));
    floorView.show();
    spinUntil([&] { return floorLoaded; });

    // Rounds of interleaved blocks, so drifts of a noisy machine hit both sides alike; each
    // round gives one mean per side, and the figures are min/median/max over the rounds.
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 9;
    const int blocks = 10;
    const int callsPerBlock = 200;
    const int questionsPerBlock = 30;
    perCallInPage(handler.page(), QStringLiteral("pm.GetMacAddressInfo()"), 200); // warm-up
    perCallInPage(floorPage, QStringLiteral("prompt('x')"), 200);
    for (int i = 0; i < 50; ++i) {
        handler.evalBool(QStringLiteral("true"));
        eval(handler.page(), QStringLiteral("true"));
    }

    std::vector<double> bridge, floorPrompt, evalBool, floorRun;
    for (int round = 0; round < rounds; ++round) {
        double b = 0, f = 0, e = 0, r = 0;
        for (int block = 0; block < blocks; ++block) {
            b += perCallInPage(handler.page(), QStringLiteral("pm.GetMacAddressInfo()"), callsPerBlock);
            f += perCallInPage(floorPage, QStringLiteral("prompt('x')"), callsPerBlock);
            QElapsedTimer timer;
            timer.start();
            for (int i = 0; i < questionsPerBlock; ++i)
                handler.evalBool(QStringLiteral("true"));
            e += static_cast<double>(timer.nsecsElapsed()) / 1e6 / questionsPerBlock;
            timer.restart();
            for (int i = 0; i < questionsPerBlock; ++i)
                eval(handler.page(), QStringLiteral("true"));
            r += static_cast<double>(timer.nsecsElapsed()) / 1e6 / questionsPerBlock;
        }
        bridge.push_back(b / blocks);
        floorPrompt.push_back(f / blocks);
        evalBool.push_back(e / blocks);
        floorRun.push_back(r / blocks);
    }

    std::printf("%d rounds of %d interleaved blocks; ms per call, min / median / max over the rounds\n", rounds,
                blocks);
    report("bridge call (pm.GetMacAddressInfo)", bridge);
    report("engine floor (bare prompt answered)", floorPrompt);
    std::printf("  -> bridge / floor (medians) %.2f   (target: a call below 0.5 ms)\n",
                median(bridge) / median(floorPrompt));
    report("evalBool round trip", evalBool);
    report("engine floor (bare runJavaScript)", floorRun);
    std::printf("  -> evalBool / floor (medians) %.2f   (target: at most 1.25)\n", median(evalBool) / median(floorRun));

    return 0;
}

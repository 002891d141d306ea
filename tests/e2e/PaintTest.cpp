// A page that has loaded must be on the screen: the overlay (opened from page 3 with
// CB_CustomFunction(url, 3, 6)) and the 600 x 400 web dialog are opened and closed again and
// again in the real shell on a private X server, and after each page's load the screen is read
// until the page's own colour fills the page area. KAVREN_PAINT_OPENINGS sets how many openings
// of each (a few by default; 50 or more for a measuring run).
#include "tests/support/ShellTestCase.h"

#include <QElapsedTimer>
#include <QRect>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// How long after its load a page may take to appear, how long the test looks, and how often.
constexpr int kPaintedWithinMs = 1000;
constexpr int kLookForMs = 10000;
constexpr int kSampleEveryMs = 100;
// An opening that did not open, load or close (as opposed to one that stayed unpainted).
constexpr int kNotOpened = -2;

// Colours that differ from each other and from the service's pages: an opening counts as painted
// only in its own colour, never by what an earlier opening left on the screen.
const unsigned kColours[] = { 0xc83232, 0x28a050, 0x3c50c8, 0xd2a01e };

int openings()
{
    const int wanted = qEnvironmentVariableIntValue("KAVREN_PAINT_OPENINGS");
    return wanted > 0 ? wanted : 3;
}

bool near(unsigned pixel, unsigned colour)
{
    for (int shift : { 0, 8, 16 }) {
        if (std::abs(static_cast<int>((pixel >> shift) & 0xff) - static_cast<int>((colour >> shift) & 0xff)) > 4)
            return false;
    }
    return true;
}

// What the openings of one window took: milliseconds from the page's load until it was on the
// screen, -1 for an opening still unpainted after kLookForMs.
struct Figures
{
    std::vector<int> times;

    int late() const
    {
        return static_cast<int>(
            std::count_if(times.begin(), times.end(), [](int t) { return t < 0 || t > kPaintedWithinMs; }));
    }
    int worst() const
    {
        int worst = 0;
        for (int t : times)
            worst = std::max(worst, t < 0 ? kLookForMs : t);
        return worst;
    }
    void print(const char* what) const
    {
        std::printf("%s: %d openings, %d not painted within %d ms, worst %s%d ms; each:", what,
                    static_cast<int>(times.size()), late(), kPaintedWithinMs, worst() >= kLookForMs ? "over " : "",
                    worst());
        for (int t : times)
            std::printf(" %d", t);
        std::printf("\n");
    }
};

class PaintTest : public testsupport::ShellTestCase
{
protected:
    void SetUp() override
    {
        ShellTestCase::SetUp();
        ASSERT_NO_FATAL_FAILURE(startLoggedIn(3));
        const std::string layout = m_staged.trace().waitFor({ "layout normal" }, 1000);
        const auto m = QRegularExpression(QStringLiteral("pages=(\\d+),(\\d+),(\\d+)x(\\d+)"))
                           .match(QString::fromStdString(layout));
        ASSERT_TRUE(m.hasMatch()) << layout;
        // The overlay lies on the page area; its browser leaves a line free left, right and below.
        m_overlayBrowser = QRect(m.captured(1).toInt() + 1, m.captured(2).toInt(), m.captured(3).toInt() - 2,
                                 m.captured(4).toInt() - 1);
    }
    QString colourPage(int opening, unsigned colour)
    {
        return QStringLiteral("%1test/colour.html?rgb=%2&n=%3")
            .arg(m_session.service().baseUrl())
            .arg(colour, 6, 16, QLatin1Char('0'))
            .arg(opening);
    }

    // Reads the area every kSampleEveryMs until nine tenths of it show the colour: the
    // milliseconds that took, or -1 after kLookForMs.
    int waitForColour(const QRect& area, unsigned colour)
    {
        QElapsedTimer clock;
        clock.start();
        const QRect inner = area.adjusted(4, 4, -4, -4);
        std::vector<unsigned> pixels;
        for (;;) {
            const qint64 at = clock.elapsed();
            if (m_session.display().grab(inner, &pixels)) {
                int matching = 0;
                int seen = 0;
                // Every fourth pixel of every fourth row tells a page from a blank area.
                for (int y = 0; y < inner.height(); y += 4) {
                    for (int x = 0; x < inner.width(); x += 4) {
                        ++seen;
                        matching += near(pixels[static_cast<std::size_t>(y) * inner.width() + x], colour);
                    }
                }
                if (seen && matching * 10 >= seen * 9)
                    return static_cast<int>(at);
            }
            if (at >= kLookForMs)
                return -1;
            QThread::msleep(kSampleEveryMs);
        }
    }

    // Opens the overlay from page 3 on a page of one colour, times it, and closes it again.
    int openOverlay(int opening)
    {
        const unsigned colour = kColours[opening % std::size(kColours)];
        const QString url = colourPage(opening, colour);
        const std::size_t from = m_session.mark();
        if (!m_session.runIn(QStringLiteral("Service/Index"), QStringLiteral("CB_CustomFunction('%1', 3, 6)").arg(url))
            || m_staged.trace().waitFor({ "page-loaded", url.toStdString() }, 30000, from).empty())
            return kNotOpened;
        const int shown = waitForColour(m_overlayBrowser, colour);
        if (shown < 0 || shown > kPaintedWithinMs)
            m_session.screenshot(QStringLiteral("overlay-unpainted-%1").arg(opening));
        const std::size_t closing = m_session.mark();
        if (!m_session.runIn(QStringLiteral("Service/Index"), QStringLiteral("pm.CloseWebPage(3)"))
            || m_staged.trace().waitFor({ "page-loaded", "about:blank" }, 15000, closing).empty())
            return kNotOpened;
        return shown;
    }

    // Opens the 600 x 400 web dialog from page 3 on a page of one colour, times it, and closes it.
    int openWebDialog(int opening)
    {
        const unsigned colour = kColours[opening % std::size(kColours)];
        const QString url = colourPage(opening, colour);
        const QByteArray description = QStringLiteral("{\"title\":\"t\",\"url\":\"%1\","
                                                      "\"position\":{\"x\":0,\"y\":0,\"dx\":600,\"dy\":400}}")
                                           .arg(url)
                                           .toUtf8();
        const std::size_t from = m_session.mark();
        if (!m_session.runIn(QStringLiteral("Service/Index"),
                             QStringLiteral("pm.CheckOnLine('%1')").arg(QString::fromLatin1(description.toBase64()))))
            return kNotOpened;
        const std::string opened = m_staged.trace().waitFor({ "web-dialog-open" }, 15000, from);
        const auto m = QRegularExpression(QStringLiteral("web-dialog-open (-?\\d+),(-?\\d+) (\\d+)x(\\d+)"))
                           .match(QString::fromStdString(opened));
        if (!m.hasMatch() || m_staged.trace().waitFor({ "page-loaded", url.toStdString() }, 30000, from).empty())
            return kNotOpened;
        // The dialog's browser: 10 pixels in from the sides, below the title strip.
        const QRect browser(m.captured(1).toInt() + 10, m.captured(2).toInt() + 45, m.captured(3).toInt() - 20,
                            m.captured(4).toInt() - 55);
        const int shown = waitForColour(browser, colour);
        if (shown < 0 || shown > kPaintedWithinMs)
            m_session.screenshot(QStringLiteral("web-dialog-unpainted-%1").arg(opening));
        const std::size_t closing = m_session.mark();
        if (!m_session.runIn(QStringLiteral("Service/Index"), QStringLiteral("pm.CloseCurrentDlg(4)"))
            || m_staged.trace().waitFor({ "web-dialog-closed" }, 15000, closing).empty())
            return kNotOpened;
        return shown;
    }

    QRect m_overlayBrowser;
};

TEST_F(PaintTest, OverlayAndWebDialogShowTheirPagesWithinASecondOfTheLoad)
{
    Figures overlay;
    Figures dialog;
    for (int i = 0; i < openings(); ++i) {
        overlay.times.push_back(openOverlay(i));
        ASSERT_NE(overlay.times.back(), kNotOpened) << "overlay opening " << i << " did not open, load or close";
        dialog.times.push_back(openWebDialog(i));
        ASSERT_NE(dialog.times.back(), kNotOpened) << "web dialog opening " << i << " did not open, load or close";
    }
    overlay.print("overlay");
    dialog.print("web dialog");
    EXPECT_EQ(overlay.late(), 0) << "the overlay's page was not on the screen within a second of its load";
    EXPECT_EQ(dialog.late(), 0) << "the web dialog's page was not on the screen within a second of its load";
}

} // namespace

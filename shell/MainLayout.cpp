#include "shell/MainLayout.h"

#include "platform/gui/DpiScale.h"

#include <cmath>

namespace shell {

namespace {

int px(int pixels, double s)
{
    return platform::DpiScale::scaled(pixels, s);
}

// A rectangle from its right edge (exclusive), as the title buttons are placed.
QRect fromRight(int right, int top, int width, int height)
{
    return QRect(right - width, top, width, height);
}

} // namespace

QSize MainLayout::normalSize(double s)
{
    return QSize(px(kWidth, s), px(kHeight, s));
}

MainLayout MainLayout::compute(const QSize& window, double s)
{
    MainLayout l;
    const int w = window.width();
    const int h = window.height();
    const int gap = px(10, s) + static_cast<int>(std::floor(5 * s));

    // Title buttons, from the right edge.
    const int top = static_cast<int>(std::floor(10 * s));
    const int height = static_cast<int>(std::floor(15 * s + top)) - top;
    l.close = fromRight(static_cast<int>(std::floor(w - 10 * s)), top, px(11, s), height);
    l.maximise = fromRight(l.close.left() - gap, top, px(11, s), height);
    l.minimise = fromRight(l.maximise.left() - gap, top, px(11, s), height);
    l.menu = fromRight(l.minimise.left() - gap, top, px(10, s), height);
    l.userPanel = fromRight(l.menu.left() - px(1, s), -5, px(180, s), px(30, s));

    // Page buttons, left to right: the first 25 + 5s in, each next 25 pixels after the last.
    int x = 25 + px(5, s);
    for (QRect& button : l.pageButtons) {
        button = QRect(x, px(10, s), px(102, s), px(90, s));
        x = button.right() + 1 + 25;
    }

    l.pages = QRect(1, px(100, s), w - px(2, s), h - px(101, s));
    l.overlay = l.pages;
    // The overlay's browser fills the overlay but for a line at the bottom.
    l.overlayBrowser = QRect(1, 0, w - px(2, s), l.overlay.height() - 1);
    l.overlayClose = QRect(l.overlay.width() - px(40, s), px(12, s), px(29, s), px(26, s));
    return l;
}

QString MainLayout::describe(const QSize& window) const
{
    return QStringLiteral("window=%1x%2 pages=%3,%4,%5x%6")
        .arg(window.width())
        .arg(window.height())
        .arg(pages.x())
        .arg(pages.y())
        .arg(pages.width())
        .arg(pages.height());
}

} // namespace shell

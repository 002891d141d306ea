#pragma once

#include <QRect>
#include <QString>

#include <array>

namespace shell {

// Where everything of the main window goes, for a window of the given size at display scale s.
// Pixel sizes are given at 96 DPI; each product with s is cut to an integer.
struct MainLayout
{
    static constexpr int kWidth = 1286; // normal size at 96 DPI
    static constexpr int kHeight = 722;

    QRect close; // 关闭
    QRect maximise; // 最大, and the restore button in the same place
    QRect minimise; // 最小
    QRect menu; // 菜单
    QRect userPanel; // the user panel, 5 pixels above the window's top edge
    std::array<QRect, 5> pageButtons; // pages 1 to 5, left to right
    QRect pages; // every page browser
    QRect overlay; // the overlay window: over the page browsers
    QRect overlayBrowser; // the overlay's browser, inside the overlay
    QRect overlayClose; // the overlay's close button, inside the overlay

    // The normal window size.
    static QSize normalSize(double s);
    static MainLayout compute(const QSize& window, double s);
    // "window=WxH pages=X,Y,WxH", for the trace.
    QString describe(const QSize& window) const;
};

} // namespace shell

// Renders the notice dialogs and image buttons in each of their looks into PNG files, to be
// looked at. Under an X server (xvfb-run) each notice is also captured from the screen, so what
// the server shows is checked too, not only what the widget renders by itself.
// Also renders every strip and picture of the artwork enlarged three times, each look on the
// header band and on white (artwork-<number>.png), the main window's top band with its page
// and title buttons (main-band.png, main-band-x2.png), a popup header (popup-header.png) and
// the menu bitmaps enlarged (menu-bitmaps.png).
//
// Usage: widgets_shots <output folder> [--artwork-only]
#include "assets/Artwork.h"
#include "platform/gui/Prompts.h"
#include "widgets/CNoticeDialogModel.h"
#include "widgets/CNoticeTwoSelect.h"
#include "widgets/CNoticeTwoSelect2.h"
#include "widgets/CTraButton.h"
#include "widgets/DragHitTest.h"
#include "widgets/LoadPngImage.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <cstdio>

namespace {

QString g_outDir;

void save(const QImage& image, const QString& name)
{
    const QString path = g_outDir + QLatin1Char('/') + name;
    if (!image.save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

// Answers the next notice after capturing it: the widget's own rendering and, on a real
// display server, the screen area it covers.
void captureNextNotice(QDialog* dialog, const QString& name)
{
    platform::Prompts::setAnswerer([dialog, name](const platform::PromptInfo&) {
        if (!QTest::qWaitForWindowExposed(dialog))
            std::fprintf(stderr, "%s was not exposed\n", qPrintable(name));
        QTest::qWait(300);
        save(dialog->grab().toImage(), name + QStringLiteral(".png"));
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            const QRect area = dialog->frameGeometry();
            save(dialog->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage(),
                 name + QStringLiteral("-screen.png"));
        }
        return QStringLiteral("close");
    });
}

// A four-look strip in the style of the main window's page buttons: nothing, a light plate, a
// darker plate, a grey plate; 104 x 90 each.
QImage pageButtonStrip()
{
    QImage strip(416, 90, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QColor plates[4] = {QColor(255, 255, 255, 0), QColor(255, 255, 255, 60), QColor(16, 62, 130, 90),
                              QColor(120, 120, 120, 140)};
    for (int look = 0; look < 4; ++look) {
        painter.setBrush(plates[look]);
        painter.drawRoundedRect(QRectF(look * 104 + 4, 4, 96, 82), 8, 8);
        painter.setBrush(QColor(255, 255, 255, look == 3 ? 120 : 230));
        painter.drawEllipse(QPointF(look * 104 + 52, 28), 14, 14);
    }
    return strip;
}

// The title band with image buttons on it in each look.
class ButtonBoard : public QWidget
{
public:
    ButtonBoard()
    {
        widgets::LoadPngImage(m_band, 149);
        resize(560, 200);
        const char* names[4] = {"normal", "hover", "pressed", "disabled"};
        Q_UNUSED(names);
        for (int look = 0; look < 4; ++look) {
            auto* page = new widgets::CTraButton(QStringLiteral("确 定"), this);
            page->setGeometry(20 + look * 130, 5, 104, 90);
            page->loadStateImages(pageButtonStrip(), 104);
            force(page, look);
        }
        for (int look = 0; look < 3; ++look) {
            for (int strip : {155, 156}) {
                const int x = 20 + look * 130 + (strip == 156 ? 0 : 50);
                auto* big = new widgets::CTraButton(this);
                big->setGeometry(x, 110, 33, 45);
                big->LoadStateImages(strip, 11);
                force(big, look);
                auto* small = new widgets::CTraButton(this);
                small->setGeometry(x + 11, 170, 11, 15);
                small->LoadStateImages(strip, 11);
                force(small, look);
            }
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawImage(rect(), m_band);
    }

private:
    static void force(widgets::CTraButton* button, int look)
    {
        if (look == widgets::CTraButton::Hover) {
            QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            QApplication::sendEvent(button, &move);
        } else if (look == widgets::CTraButton::Pressed) {
            button->setDown(true);
        } else if (look == widgets::CTraButton::Disabled) {
            button->setEnabled(false);
        }
    }

    QImage m_band;
};

// One picture of the artwork: its number and the size of one look.
struct Picture
{
    int number;
    int lookWidth;
    int looks;
};

const Picture kPictures[] = {{150, 102, 4}, {151, 102, 4}, {152, 102, 4}, {181, 102, 4}, {183, 102, 4},
                             {155, 11, 3},  {156, 11, 3},  {157, 10, 3},  {159, 11, 3},  {180, 12, 3},
                             {179, 13, 3},  {170, 13, 3},  {172, 29, 3},  {174, 22, 1},  {175, 30, 1},
                             {178, 20, 1},  {173, 812, 1}};

// Each look of `picture` enlarged (every pixel an `enlarge` x `enlarge` block): a row over the
// header band stretched as the windows stretch it, and a row over white.
QImage pictureSheet(const Picture& picture, const QImage& band, int enlarge)
{
    QImage strip;
    widgets::LoadPngImage(strip, picture.number);
    if (strip.isNull())
        return {};
    const int lookWidth = picture.lookWidth * enlarge;
    const int lookHeight = strip.height() * enlarge;
    const int gap = 12;
    const int rowHeight = lookHeight + 2 * gap;
    QImage sheet(gap + picture.looks * (lookWidth + gap), 2 * rowHeight, QImage::Format_RGB32);
    QPainter painter(&sheet);
    painter.drawImage(QRect(0, 0, sheet.width(), rowHeight), band);
    painter.fillRect(QRect(0, rowHeight, sheet.width(), rowHeight), Qt::white);
    for (int look = 0; look < picture.looks; ++look) {
        const QImage cut = strip.copy(look * picture.lookWidth, 0, picture.lookWidth, strip.height());
        const QImage big = cut.scaled(lookWidth, lookHeight, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        const int x = gap + look * (lookWidth + gap);
        painter.drawImage(x, gap, big);
        painter.drawImage(x, rowHeight + gap, big);
        // A hairline frame on the white row shows where each look ends.
        painter.setPen(QColor(200, 200, 200));
        painter.drawRect(x - 1, rowHeight + gap - 1, lookWidth + 1, lookHeight + 1);
    }
    return sheet;
}

// The main window's top band as the window lays it out: the band stretched to the width and
// 100 pixels high, the page buttons along its bottom (one per look: the current page disabled,
// one hovered, one pressed), the title buttons at the top right.
class MainBand : public QWidget
{
public:
    MainBand()
    {
        widgets::LoadPngImage(m_band, 149);
        widgets::LoadPngImage(m_icon, 128);
        resize(900, 100);
        const int pages[] = {152, 151, 150, 183, 181};
        const int looks[] = {widgets::CTraButton::Disabled, widgets::CTraButton::Hover, widgets::CTraButton::Normal,
                             widgets::CTraButton::Pressed, widgets::CTraButton::Normal};
        for (int i = 0; i < 5; ++i) {
            auto* page = new widgets::CTraButton(this);
            page->setGeometry(250 + i * 104, 10, 102, 90);
            page->LoadStateImages(pages[i], 102);
            force(page, looks[i]);
        }
        const struct
        {
            int number;
            int width;
        } titleButtons[] = {{157, 10}, {156, 11}, {159, 11}, {155, 11}};
        int x = width() - 8;
        for (int i = 3; i >= 0; --i) {
            x -= titleButtons[i].width + 6;
            auto* button = new widgets::CTraButton(this);
            button->setGeometry(x, 6, titleButtons[i].width, 15);
            button->LoadStateImages(titleButtons[i].number, titleButtons[i].width);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect(), m_band);
        painter.drawImage(QRect(24, 22, 56, 56), m_icon);
        QFont font(QStringLiteral("Noto Sans CJK SC"));
        font.setPixelSize(22);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRect(88, 22, 160, 56), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Kavren工具箱"));
    }

private:
    static void force(widgets::CTraButton* button, int look)
    {
        if (look == widgets::CTraButton::Hover) {
            QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            QApplication::sendEvent(button, &move);
        } else if (look == widgets::CTraButton::Pressed) {
            button->setDown(true);
        } else if (look == widgets::CTraButton::Disabled) {
            button->setEnabled(false);
        }
    }

    QImage m_band;
    QImage m_icon;
};

// A popup window's header: the top-left part of 173 stretched over 600 x 32, its icon, title
// and close button, above a white page.
QImage popupHeader()
{
    QImage header;
    QImage icon;
    QImage close;
    widgets::LoadPngImage(header, 173);
    widgets::LoadPngImage(icon, 174);
    widgets::LoadPngImage(close, 155);
    QImage shot(600, 80, QImage::Format_RGB32);
    shot.fill(Qt::white);
    QPainter painter(&shot);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(0, 0, 600, 32), header, QRect(0, 0, 400, 32));
    painter.drawImage(QPoint(8, 7), icon);
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(13);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(36, 0, 300, 32), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("消息管理中心"));
    painter.drawImage(QPoint(600 - 20, 8), close.copy(0, 0, 11, 15));
    painter.setPen(QColor(90, 90, 90));
    painter.drawText(QRect(16, 40, 560, 30), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("暂无新消息"));
    return shot;
}

// The menu bitmaps read from the build tree, each enlarged four times beside its menu text
// and once at its own size.
QImage menuBitmaps()
{
    const struct
    {
        const char* file;
        const char* text;
    } items[] = {{"4-0", "打开主面板"}, {"4-1", "系统设置"}, {"4-2", "修改密码"}, {"4-3", "注销"},
                 {"4-4", "退出工具箱"}, {"0-1", "修改密码"}, {"0-2", "常见问题"}, {"0-3", "消息管理"},
                 {"0-4", "注销"},       {"0-5", "设置"},     {"0-6", "清除缓存"}};
    const int rowHeight = 72;
    QImage shot(360, rowHeight * static_cast<int>(std::size(items)), QImage::Format_RGB32);
    shot.fill(QColor(240, 240, 240));
    QPainter painter(&shot);
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(13);
    painter.setFont(font);
    for (size_t i = 0; i < std::size(items); ++i) {
        const int y = static_cast<int>(i) * rowHeight;
        const QImage bitmap(QStringLiteral(KAVREN_MENU_BITMAP_DIR "/") + QLatin1String(items[i].file)
                            + QStringLiteral(".bmp"));
        painter.fillRect(QRect(0, y + 2, shot.width(), rowHeight - 4), Qt::white);
        painter.drawImage(QRect(8, y + 4, 64, 64), bitmap);
        painter.drawImage(QPoint(90, y + 28), bitmap);
        painter.setPen(Qt::black);
        painter.drawText(QRect(114, y, 240, rowHeight), Qt::AlignVCenter | Qt::AlignLeft,
                         QLatin1String(items[i].file) + QStringLiteral("  ") + QString::fromUtf8(items[i].text));
    }
    return shot;
}

void saveArtworkShots()
{
    QImage band;
    widgets::LoadPngImage(band, 149);
    for (const Picture& picture : kPictures) {
        save(pictureSheet(picture, band, 3), QStringLiteral("artwork-%1.png").arg(picture.number));
        // The small ones once more, large enough to see every pixel.
        if (picture.lookWidth < 40)
            save(pictureSheet(picture, band, 8), QStringLiteral("artwork-%1-x8.png").arg(picture.number));
    }
    save(popupHeader(), QStringLiteral("popup-header.png"));
    save(menuBitmaps(), QStringLiteral("menu-bitmaps.png"));

    MainBand mainBand;
    mainBand.show();
    if (!QTest::qWaitForWindowExposed(&mainBand))
        std::fprintf(stderr, "the main band was not exposed\n");
    QTest::qWait(200);
    const QImage shot = mainBand.grab().toImage();
    save(shot, QStringLiteral("main-band.png"));
    save(shot.scaled(shot.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation),
         QStringLiteral("main-band-x2.png"));
    mainBand.hide();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s <output folder> [--artwork-only]\n", argv[0]);
        return 2;
    }
    g_outDir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(g_outDir);

    saveArtworkShots();
    if (app.arguments().contains(QStringLiteral("--artwork-only")))
        return 0;

    widgets::CNoticeDialogModel model(nullptr, 1.0);
    model.setText(QStringLiteral("连接Kavren工具箱服务器失败，请检查网络连接是否正常！"));
    captureNextNotice(&model, QStringLiteral("notice-model"));
    model.DoModal();

    widgets::CNoticeTwoSelect question(nullptr, 1.0);
    question.setText(QStringLiteral("强烈建议您将Kavren工具箱设置为开机启动，可以第一时间接收Kavren最新的淘宝营销干货哦！"));
    captureNextNotice(&question, QStringLiteral("notice-twoselect"));
    question.DoModal();

    widgets::CNoticeTwoSelect cache(nullptr, 1.0);
    cache.setText(QStringLiteral("\n  缓存清理将在下次重启时候生效。"));
    captureNextNotice(&cache, QStringLiteral("notice-twoselect-cache"));
    cache.DoModal();

    widgets::CNoticeTwoSelect2 exitQuestion(nullptr, 1.0);
    exitQuestion.setLines(QStringLiteral("退出Kavren工具箱,"), QStringLiteral("工具箱内软件也将同时关闭"),
                          QStringLiteral("请保存相关数据后点击“确定”正常退出"));
    captureNextNotice(&exitQuestion, QStringLiteral("notice-twoselect2"));
    exitQuestion.DoModal();

    widgets::CNoticeTwoSelect2 scaled(nullptr, 1.5);
    scaled.setLines(QStringLiteral("注销Kavren工具箱,"), QStringLiteral("工具箱内软件也将同时关闭"),
                    QStringLiteral("请保存相关数据后点击“确定”正常注销"));
    captureNextNotice(&scaled, QStringLiteral("notice-twoselect2-144dpi"));
    scaled.DoModal();

    widgets::CNoticeTwoSelect forced(nullptr, 1.25);
    forced.setText(QStringLiteral("账号已登陆，是否强制登陆!"));
    captureNextNotice(&forced, QStringLiteral("notice-twoselect-120dpi"));
    forced.DoModal();

    ButtonBoard board;
    board.show();
    if (!QTest::qWaitForWindowExposed(&board))
        std::fprintf(stderr, "the button board was not exposed\n");
    QTest::qWait(200);
    save(board.grab().toImage(), QStringLiteral("button-looks.png"));
    board.hide();

    // Dragging by the surface on this display: the window manager moves the window where there
    // is one; without one the window follows the pointer itself. Either way it ends up moved.
    widgets::CNoticeTwoSelect dragged(nullptr, 1.0);
    dragged.move(100, 100);
    dragged.show();
    if (!QTest::qWaitForWindowExposed(&dragged))
        std::fprintf(stderr, "the dragged notice was not exposed\n");
    QTest::qWait(200);
    const QPoint before = dragged.pos();
    QTest::mousePress(dragged.windowHandle(), Qt::LeftButton, {}, QPoint(120, 15));
    const bool following = dragged.dragHitTest()->followingPointer();
    QTest::mouseMove(dragged.windowHandle(), QPoint(120 + 250, 15 + 180));
    QTest::mouseRelease(dragged.windowHandle(), Qt::LeftButton, {}, QPoint(120, 15));
    QTest::qWait(300);
    std::printf("drag on %s: %s, window moved from (%d, %d) to (%d, %d)\n", qPrintable(QGuiApplication::platformName()),
                following ? "followed the pointer itself" : "handed to the window manager", before.x(), before.y(),
                dragged.pos().x(), dragged.pos().y());
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        save(dragged.screen()->grabWindow(0, 0, 0, 700, 500).toImage(), QStringLiteral("drag-screen.png"));
    return 0;
}

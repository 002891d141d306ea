// Renders the notice dialogs and image buttons in each of their looks into PNG files, to be
// looked at. Under an X server (xvfb-run) each notice is also captured from the screen, so what
// the server shows is checked too, not only what the widget renders by itself.
// Also renders every strip and picture of the artwork enlarged three times, each look on the
// header band and on white (artwork-<number>.png), the main window's top band with its page
// and title buttons (main-band*.png), the popup windows' headers (popup-headers.png) and the
// menu bitmaps enlarged (menu-bitmaps.png).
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
    const QColor plates[4]
        = { QColor(255, 255, 255, 0), QColor(255, 255, 255, 60), QColor(16, 62, 130, 90), QColor(120, 120, 120, 140) };
    for (int look = 0; look < 4; ++look) {
        painter.setBrush(plates[look]);
        painter.drawRoundedRect(QRectF(look * 104 + 4, 4, 96, 82), 8, 8);
        painter.setBrush(QColor(255, 255, 255, look == 3 ? 120 : 230));
        painter.drawEllipse(QPointF(look * 104 + 52, 28), 14, 14);
    }
    return strip;
}

// Puts a button in one of its looks (normal, hover, pressed, disabled) for the picture.
void force(widgets::CTraButton* button, int look)
{
    if (look == widgets::CTraButton::Hover) {
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(button, &move);
    } else if (look == widgets::CTraButton::Pressed) {
        button->setDown(true);
    } else if (look == widgets::CTraButton::Disabled) {
        button->setEnabled(false);
    }
}

// The title band with image buttons on it in each look.
class ButtonBoard : public QWidget
{
public:
    ButtonBoard()
    {
        widgets::LoadPngImage(m_band, 149);
        resize(560, 200);
        for (int look = 0; look < 4; ++look) {
            auto* page = new widgets::CTraButton(QStringLiteral("确 定"), this);
            page->setGeometry(20 + look * 130, 5, 104, 90);
            page->loadStateImages(pageButtonStrip(), 104);
            force(page, look);
        }
        for (int look = 0; look < 3; ++look) {
            for (int strip : { 155, 156 }) {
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
    QImage m_band;
};

// One picture of the artwork: its number and the size of one look.
struct Picture
{
    int number;
    int lookWidth;
    int looks;
};

const Picture kPictures[]
    = { { 150, 102, 4 }, { 151, 102, 4 }, { 152, 102, 4 }, { 181, 102, 4 }, { 183, 102, 4 }, { 155, 11, 3 },
        { 156, 11, 3 },  { 157, 10, 3 },  { 159, 11, 3 },  { 180, 12, 3 },  { 179, 13, 3 },  { 170, 13, 3 },
        { 172, 29, 3 },  { 174, 22, 1 },  { 175, 30, 1 },  { 178, 20, 1 },  { 173, 812, 1 } };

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

// The main window's top band as the window lays it out at 96 DPI: the band stretched to the
// window's width and 100 pixels high, the page buttons along its bottom from 30 pixels in, 25
// apart (the current page disabled, one hovered, one pressed), the title buttons 10 pixels
// from the top and the right, 15 apart.
class MainBand : public QWidget
{
public:
    MainBand()
    {
        widgets::LoadPngImage(m_band, 149);
        resize(1286, 100);
        const int pages[] = { 152, 151, 150, 181, 183 };
        const int looks[] = { widgets::CTraButton::Disabled, widgets::CTraButton::Hover, widgets::CTraButton::Normal,
                              widgets::CTraButton::Pressed, widgets::CTraButton::Normal };
        for (int i = 0; i < 5; ++i) {
            auto* page = new widgets::CTraButton(this);
            page->setGeometry(30 + i * (102 + 25), 10, 102, 90);
            page->LoadStateImages(pages[i], 102);
            force(page, looks[i]);
        }
        const struct
        {
            int number;
            int width;
        } titleButtons[] = { { 155, 11 }, { 159, 11 }, { 156, 11 }, { 157, 10 } };
        int right = width() - 10;
        for (const auto& title : titleButtons) {
            auto* button = new widgets::CTraButton(this);
            button->setGeometry(right - title.width, 10, title.width, 15);
            button->LoadStateImages(title.number, title.width);
            right -= title.width + 15;
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect(), m_band);
    }

private:
    QImage m_band;
};

QFont titleFont()
{
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(22);
    font.setBold(true);
    return font;
}

// The popup windows' headers as they draw them at 96 DPI, one above the other on white: the
// message centre (the top 20 rows of 173 stretched over 45, the envelope, the title, the close
// X) and the child web window (all of 173 squeezed into 40 rows, the small window icon, the
// title, maximise and close).
QImage popupHeaders()
{
    QImage header;
    QImage envelope;
    QImage windowIcon;
    QImage close;
    QImage maximise;
    widgets::LoadPngImage(header, 173);
    widgets::LoadPngImage(envelope, 174);
    widgets::LoadPngImage(windowIcon, 178);
    widgets::LoadPngImage(close, 170);
    widgets::LoadPngImage(maximise, 179);
    const int w = 802;
    QImage shot(w, 200, QImage::Format_RGB32);
    shot.fill(Qt::white);
    QPainter painter(&shot);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setFont(titleFont());
    const QColor title(230, 255, 255);

    painter.drawImage(QRect(0, 0, w, 45), header, QRect(0, 0, w, 20));
    painter.drawImage(QPoint(5, 7), envelope);
    painter.setPen(title);
    painter.drawText(QRect(31, 6, w - 80, 30), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("消息管理中心"));
    painter.drawImage(QPoint(w - 33, 7), close.copy(0, 0, 13, 13));

    const int top = 100;
    painter.drawImage(QRect(0, top, w, 40), header);
    painter.drawImage(QPoint(0, top + 7), windowIcon);
    painter.drawText(QRect(35, top + 9, w - 100, 30), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Kavren工具箱"));
    const int closeLeft = w - 2 - 10 - 13;
    painter.drawImage(QPoint(closeLeft, top + 12), close.copy(0, 0, 13, 13));
    painter.drawImage(QPoint(closeLeft - 13 - 5 - 13, top + 12), maximise.copy(0, 0, 13, 12));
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
    } items[] = { { "4-0", "打开主面板" }, { "4-1", "系统设置" }, { "4-2", "修改密码" }, { "4-3", "注销" },
                  { "4-4", "退出工具箱" }, { "0-1", "修改密码" }, { "0-2", "常见问题" }, { "0-3", "消息管理" },
                  { "0-4", "注销" },       { "0-5", "设置" },     { "0-6", "清除缓存" } };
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
    save(popupHeaders(), QStringLiteral("popup-headers.png"));
    save(menuBitmaps(), QStringLiteral("menu-bitmaps.png"));

    MainBand mainBand;
    mainBand.show();
    if (!QTest::qWaitForWindowExposed(&mainBand))
        std::fprintf(stderr, "the main band was not exposed\n");
    QTest::qWait(200);
    const QImage shot = mainBand.grab().toImage();
    save(shot, QStringLiteral("main-band.png"));
    // Its two ends twice as large: the page buttons and the title buttons.
    const auto enlarged = [](const QImage& part) {
        return part.scaled(part.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    };
    save(enlarged(shot.copy(0, 0, 680, shot.height())), QStringLiteral("main-band-pages-x2.png"));
    save(enlarged(shot.copy(shot.width() - 160, 0, 160, 40)), QStringLiteral("main-band-title-x2.png"));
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
    question.setText(
        QStringLiteral("强烈建议您将Kavren工具箱设置为开机启动，可以第一时间接收Kavren最新的淘宝营销干货哦！"));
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

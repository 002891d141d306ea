// Draws the programs' artwork at build time: one PNG per resource number plus the .qrc that
// compiles them in as ":/png/<number>.png", and the menu bitmaps that are installed as files
// beside the programs. Everything is drawn from shapes, gradients and text in one named face,
// with no screen: the program runs on the offscreen platform and the output is the same on
// every run.
//
// Text (the captions of the main window's page buttons) is written in "Noto Sans CJK SC"
// (fonts-noto-cjk), with other simplified-Chinese sans faces as fallbacks. The generator
// refuses to run when none of them is installed or the chosen face lacks a caption's
// character, rather than compile in pictures of empty boxes.
//
// To add a picture: write a drawing function and add a row to kArtwork below. A row names the
// resource number, the size of one look, the number of looks (image strips hold their looks
// side by side, left to right: normal, hover, pressed, disabled) and whether the picture is
// opaque (saved without an alpha channel). Menu bitmaps are rows of kMenuBitmaps; their names
// are listed again in CMakeLists.txt, which declares and installs the files.
//
// Usage: kavren_artwork_generator <output folder>          pictures and artwork.qrc
//        kavren_artwork_generator --menu <output folder>   menu bitmaps

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRawFont>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <vector>

namespace {

// The house palette: a clear sky blue over white.
const QColor kBlueLight(88, 166, 248);
const QColor kBlue(47, 128, 237);
const QColor kBlueDeep(31, 102, 201);
const QColor kNavy(16, 62, 130);
const QColor kWhite(255, 255, 255);

QColor withAlpha(QColor colour, int alpha)
{
    colour.setAlpha(alpha);
    return colour;
}

// Each function paints one look into (0, 0, size); the painter is clipped to that look.
using DrawFunction = void (*)(QPainter& painter, const QSizeF& size, int look);

// The blue band over the top of the skinned windows: a vertical gradient with a soft highlight
// at the top, optionally a few faint arcs on the right, and a deeper bottom edge.
void drawBand(QPainter& painter, const QSizeF& size, bool withArcs)
{
    const double w = size.width();
    const double h = size.height();
    QLinearGradient fill(0, 0, 0, h);
    fill.setColorAt(0.0, kBlueLight);
    fill.setColorAt(1.0, kBlue);
    painter.fillRect(QRectF(0, 0, w, h), fill);

    QLinearGradient sheen(0, 0, 0, h * 0.5);
    sheen.setColorAt(0.0, withAlpha(kWhite, 46));
    sheen.setColorAt(1.0, withAlpha(kWhite, 0));
    painter.fillRect(QRectF(0, 0, w, h * 0.5), sheen);

    if (withArcs) {
        painter.setPen(Qt::NoPen);
        const struct
        {
            double cx, cy, r;
            int alpha;
        } arcs[] = { { w * 0.86, h * 1.9, h * 1.75, 20 },
                     { w * 0.95, h * 1.2, h * 1.05, 16 },
                     { w * 0.72, h * 2.6, h * 2.1, 12 } };
        for (const auto& arc : arcs) {
            painter.setBrush(withAlpha(kWhite, arc.alpha));
            painter.drawEllipse(QPointF(arc.cx, arc.cy), arc.r, arc.r);
        }
    }

    painter.fillRect(QRectF(0, h - 1, w, 1), withAlpha(kBlueDeep, 160));
}

// 149: the header band that windows stretch over their top edge (notices squeeze it to 30
// pixels, the main window shows it 100 high, the settings window takes its top 30 rows).
// The arcs on the right keep the wide band from looking empty; they are faint, so the band
// stays tidy at any stretch.
void drawHeaderBand(QPainter& painter, const QSizeF& size, int)
{
    drawBand(painter, size, true);
}

// 173: the header of the popup windows, 812 x 45. The message centre stretches its top 20 rows
// over its 45-pixel header, the child web window squeezes all of it into 40 rows: a band
// without arcs, so any part of it stretched any way is a plain gradient.
void drawPopupHeader(QPainter& painter, const QSizeF& size, int)
{
    drawBand(painter, size, false);
}

// The shared backdrop of the small title-bar buttons: nothing while normal, a light disc on
// hover, a darker disc when pressed. These strips have no disabled look.
void drawTitleButtonBackdrop(QPainter& painter, const QSizeF& size, int look)
{
    const QPointF centre(size.width() / 2.0, size.height() / 2.0);
    const double radius = std::min(size.width(), size.height()) / 2.0;
    painter.setPen(Qt::NoPen);
    if (look == 1) {
        painter.setBrush(withAlpha(kWhite, 72));
        painter.drawEllipse(centre, radius, radius);
    } else if (look == 2) {
        painter.setBrush(withAlpha(kNavy, 110));
        painter.drawEllipse(centre, radius, radius);
    }
}

QPen glyphPen(int look)
{
    QPen pen(look == 2 ? QColor(214, 232, 255) : withAlpha(kWhite, look == 0 ? 235 : 255));
    pen.setWidthF(1.5);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

// 155: the close button strip, three looks of 11 x 15.
void drawCloseButton(QPainter& painter, const QSizeF& size, int look)
{
    drawTitleButtonBackdrop(painter, size, look);
    const QPointF c(size.width() / 2.0, size.height() / 2.0);
    const double arm = 3.0;
    painter.setPen(glyphPen(look));
    painter.drawLine(c + QPointF(-arm, -arm), c + QPointF(arm, arm));
    painter.drawLine(c + QPointF(-arm, arm), c + QPointF(arm, -arm));
}

// 156: the minimise button strip, three looks of 11 x 15.
void drawMinimiseButton(QPainter& painter, const QSizeF& size, int look)
{
    drawTitleButtonBackdrop(painter, size, look);
    const QPointF c(size.width() / 2.0, size.height() / 2.0 + 0.5);
    painter.setPen(glyphPen(look));
    painter.drawLine(c + QPointF(-3.2, 0), c + QPointF(3.2, 0));
}

// 175: the small bell that sits at the left of a notice's title band, 30 x 28.
void drawNoticeIcon(QPainter& painter, const QSizeF& size, int)
{
    const double cx = size.width() / 2.0;
    QPainterPath bell;
    bell.moveTo(cx - 8.0, 20.0);
    bell.cubicTo(cx - 6.0, 18.0, cx - 6.5, 14.5, cx - 6.5, 12.0);
    bell.cubicTo(cx - 6.5, 7.5, cx - 4.0, 5.0, cx, 5.0);
    bell.cubicTo(cx + 4.0, 5.0, cx + 6.5, 7.5, cx + 6.5, 12.0);
    bell.cubicTo(cx + 6.5, 14.5, cx + 6.0, 18.0, cx + 8.0, 20.0);
    bell.closeSubpath();

    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(kNavy, 70));
    painter.drawPath(bell.translated(0.6, 0.8));
    painter.setBrush(kWhite);
    painter.drawPath(bell);
    painter.drawEllipse(QPointF(cx, 4.2), 1.4, 1.4);
    painter.drawEllipse(QPointF(cx, 22.0), 2.2, 2.2);

    QPen waves(withAlpha(kWhite, 210));
    waves.setWidthF(1.3);
    waves.setCapStyle(Qt::RoundCap);
    painter.setPen(waves);
    painter.setBrush(Qt::NoBrush);
    painter.drawArc(QRectF(cx - 13.0, 6.0, 8.0, 10.0), 120 * 16, 100 * 16);
    painter.drawArc(QRectF(cx + 5.0, 6.0, 8.0, 10.0), -40 * 16, 100 * 16);
}

// 128: the application icon: a white toolbox on a rounded blue tile, transparent around it.
void drawApplicationIcon(QPainter& painter, const QSizeF& size, int)
{
    const double s = size.width() / 256.0;
    painter.scale(s, s);

    // A soft shadow built from a few widening, fading tiles.
    painter.setPen(Qt::NoPen);
    for (int i = 6; i >= 1; --i) {
        painter.setBrush(withAlpha(kNavy, 9));
        painter.drawRoundedRect(QRectF(16 - i, 22 - i, 224 + 2 * i, 224 + 2 * i), 52 + i, 52 + i);
    }

    const QRectF tile(16, 12, 224, 224);
    QLinearGradient fill(tile.topLeft(), tile.bottomRight());
    fill.setColorAt(0.0, kBlueLight);
    fill.setColorAt(1.0, kBlueDeep);
    painter.setBrush(fill);
    painter.drawRoundedRect(tile, 52, 52);

    QRadialGradient glow(QPointF(80, 40), 200);
    glow.setColorAt(0.0, withAlpha(kWhite, 70));
    glow.setColorAt(1.0, withAlpha(kWhite, 0));
    painter.setBrush(glow);
    painter.drawRoundedRect(tile, 52, 52);

    // Handle.
    QPen handle(kWhite);
    handle.setWidthF(14);
    handle.setJoinStyle(Qt::RoundJoin);
    painter.setPen(handle);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(98, 62, 60, 40), 12, 12);

    // Body, with the lid's seam and a latch.
    painter.setPen(Qt::NoPen);
    painter.setBrush(kWhite);
    painter.drawRoundedRect(QRectF(52, 92, 152, 104), 18, 18);
    painter.setBrush(kBlue);
    painter.drawRect(QRectF(52, 130, 152, 8));
    painter.drawRoundedRect(QRectF(114, 120, 28, 30), 7, 7);
    painter.setBrush(kWhite);
    painter.drawRoundedRect(QRectF(121, 127, 14, 16), 3, 3);
}

// --- Text -------------------------------------------------------------------------------------

// The faces captions are written in, best first. All draw simplified Chinese.
QStringList captionFamilies()
{
    return { QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans SC"), QStringLiteral("Source Han Sans SC"),
             QStringLiteral("Source Han Sans CN"), QStringLiteral("WenQuanYi Micro Hei") };
}

QFont captionFont(int pixelSize, QFont::Weight weight = QFont::Normal)
{
    QFont font;
    font.setFamilies(captionFamilies());
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    // Glyph outlines as designed: the captions are small and must not change with the build
    // machine's hinting settings.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// --- Main window page buttons -----------------------------------------------------------------

// The captions of the page buttons, checked against the face before anything is drawn.
const char* const kPageCaptions[] = { "电商软件", "电商课程", "电商服务", "个人中心", "微商软件" };
// The captions of the update dialog's buttons, checked the same way.
const char* const kUpdateCaptions[] = { "立刻升级", "稍后再说", "关闭退出" };

const int kCaptionPixelSize = 15;

// An icon of a page button, drawn in `ink` (its body) and `detail` (marks inside the body)
// into a box of about 36 x 36 around `c`.
using PageIcon = void (*)(QPainter& painter, const QPointF& c, const QColor& ink, const QColor& detail);

// 152: the software catalogue: a grid of app tiles, one of them turned on its corner.
void drawAppGridIcon(QPainter& painter, const QPointF& c, const QColor& ink, const QColor&)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    const double tile = 14.5;
    const double gap = 5.0;
    const double left = c.x() - tile - gap / 2.0;
    const double top = c.y() - tile - gap / 2.0;
    painter.drawRoundedRect(QRectF(left, top, tile, tile), 4, 4);
    painter.drawRoundedRect(QRectF(left, top + tile + gap, tile, tile), 4, 4);
    painter.drawRoundedRect(QRectF(left + tile + gap, top + tile + gap, tile, tile), 4, 4);

    painter.save();
    painter.translate(left + tile + gap + tile / 2.0, top + tile / 2.0);
    painter.rotate(45);
    const double diamond = tile * 0.78;
    painter.drawRoundedRect(QRectF(-diamond / 2.0, -diamond / 2.0, diamond, diamond), 3, 3);
    painter.restore();
}

// 151: the courses: a screen with a play button on a stand.
void drawCourseIcon(QPainter& painter, const QPointF& c, const QColor& ink, const QColor& detail)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawRoundedRect(QRectF(c.x() - 18, c.y() - 16, 36, 25), 4, 4);
    painter.drawRect(QRectF(c.x() - 2, c.y() + 9, 4, 5));
    painter.drawRoundedRect(QRectF(c.x() - 9.5, c.y() + 13, 19, 3.5), 1.75, 1.75);

    QPainterPath play;
    const QPointF p(c.x() + 1, c.y() - 3.5);
    play.moveTo(p + QPointF(-4.5, -6.5));
    play.lineTo(p + QPointF(7.0, 0));
    play.lineTo(p + QPointF(-4.5, 6.5));
    play.closeSubpath();
    painter.setBrush(detail);
    painter.drawPath(play);
}

// 150: the services: a headset with its microphone.
void drawHeadsetIcon(QPainter& painter, const QPointF& c, const QColor& ink, const QColor&)
{
    QPen band(ink);
    band.setWidthF(3.6);
    band.setCapStyle(Qt::FlatCap);
    painter.setPen(band);
    painter.setBrush(Qt::NoBrush);
    painter.drawArc(QRectF(c.x() - 13.5, c.y() - 16, 27, 27), 0, 180 * 16);
    painter.drawLine(QPointF(c.x() - 13.5, c.y() - 2.5), QPointF(c.x() - 13.5, c.y() + 1));
    painter.drawLine(QPointF(c.x() + 13.5, c.y() - 2.5), QPointF(c.x() + 13.5, c.y() + 1));

    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawRoundedRect(QRectF(c.x() - 18, c.y() - 3, 9, 14), 3.5, 3.5);
    painter.drawRoundedRect(QRectF(c.x() + 9, c.y() - 3, 9, 14), 3.5, 3.5);

    QPen boom(ink);
    boom.setWidthF(2.5);
    boom.setCapStyle(Qt::RoundCap);
    painter.setPen(boom);
    painter.setBrush(Qt::NoBrush);
    QPainterPath arm;
    arm.moveTo(c.x() + 13.5, c.y() + 10);
    arm.cubicTo(c.x() + 13.5, c.y() + 15, c.x() + 9, c.y() + 16.5, c.x() + 3, c.y() + 16.5);
    painter.drawPath(arm);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawRoundedRect(QRectF(c.x() - 4.5, c.y() + 14, 8, 5), 2.5, 2.5);
}

// 181: the user centre: a person, head and shoulders.
void drawPersonIcon(QPainter& painter, const QPointF& c, const QColor& ink, const QColor&)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawEllipse(QPointF(c.x(), c.y() - 8.5), 8.0, 8.0);

    QPainterPath shoulders;
    shoulders.moveTo(c.x() - 16, c.y() + 17);
    shoulders.lineTo(c.x() - 16, c.y() + 13);
    shoulders.cubicTo(c.x() - 16, c.y() + 5.5, c.x() - 9, c.y() + 2, c.x(), c.y() + 2);
    shoulders.cubicTo(c.x() + 9, c.y() + 2, c.x() + 16, c.y() + 5.5, c.x() + 16, c.y() + 13);
    shoulders.lineTo(c.x() + 16, c.y() + 17);
    shoulders.closeSubpath();
    painter.drawPath(shoulders);
}

// 183: the gold exchange: a gift box with a ribbon and a bow.
void drawGiftIcon(QPainter& painter, const QPointF& c, const QColor& ink, const QColor& detail)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    const QRectF lid(c.x() - 17, c.y() - 7, 34, 8);
    const QRectF box(c.x() - 14.5, c.y() + 2.5, 29, 15);
    painter.drawRoundedRect(lid, 2, 2);
    painter.drawRoundedRect(box, 2, 2);
    painter.setBrush(detail);
    painter.drawRect(QRectF(c.x() - 2.25, lid.top(), 4.5, lid.height()));
    painter.drawRect(QRectF(c.x() - 2.25, box.top(), 4.5, box.height()));

    QPen bow(ink);
    bow.setWidthF(2.6);
    painter.setPen(bow);
    painter.setBrush(Qt::NoBrush);
    for (int side : { -1, 1 }) {
        painter.save();
        painter.translate(c.x() + side * 6.0, c.y() - 12.0);
        painter.rotate(side * -28.0);
        painter.drawEllipse(QPointF(0, 0), 5.5, 3.3);
        painter.restore();
    }
}

// Paints `content` (a function of a painter) onto a transparent layer of `size` and draws it
// with a soft navy shadow one pixel below, so white marks stay legible on the light top of the
// band as well as on its deeper bottom.
template <typename Content> void drawWithShadow(QPainter& painter, const QSizeF& size, int shadowAlpha, Content content)
{
    QImage layer(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter layerPainter(&layer);
        layerPainter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        content(layerPainter);
    }
    QImage shadow = layer;
    {
        QPainter shadowPainter(&shadow);
        shadowPainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        shadowPainter.fillRect(shadow.rect(), withAlpha(kNavy, shadowAlpha));
    }
    painter.drawImage(QPointF(0, 1), shadow);
    painter.drawImage(QPointF(0, 0), layer);
}

// A page button look of 102 x 90: the icon in the upper part, the caption in white below it.
// Normal: icon and caption only, the band shows through. Hover: a soft light plate behind.
// Pressed: a darker plate, everything one pixel lower. Disabled is the selected page: a
// lighter tab open at the bottom, with a white underline along the band's lower edge.
void drawPageButton(QPainter& painter, const QSizeF& size, int look, PageIcon icon, const char* caption)
{
    const double w = size.width();
    const double h = size.height();
    const QRectF plate(3.5, 4.5, w - 7, h - 9);
    if (look == 1) {
        painter.setPen(withAlpha(kWhite, 64));
        painter.setBrush(withAlpha(kWhite, 32));
        painter.drawRoundedRect(plate, 7, 7);
    } else if (look == 2) {
        painter.setPen(withAlpha(kNavy, 60));
        painter.setBrush(withAlpha(kNavy, 64));
        painter.drawRoundedRect(plate, 7, 7);
    } else if (look == 3) {
        // Rounded at the top only: the tab runs into the band's lower edge.
        QPainterPath tab;
        tab.addRoundedRect(QRectF(plate.left(), plate.top(), plate.width(), h - plate.top() + 8), 8, 8);
        QLinearGradient fill(0, plate.top(), 0, h);
        fill.setColorAt(0.0, withAlpha(kWhite, 104));
        fill.setColorAt(1.0, withAlpha(kWhite, 48));
        painter.setPen(withAlpha(kWhite, 140));
        painter.setBrush(fill);
        painter.drawPath(tab);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kWhite);
        painter.drawRoundedRect(QRectF(w / 2 - 24, h - 4, 48, 4), 2, 2);
    }

    const double drop = look == 2 ? 1.0 : 0.0;
    const QColor ink = look == 2 ? QColor(232, 242, 255) : kWhite;
    const QColor detail = look == 2 ? kBlueDeep : kBlue;
    drawWithShadow(painter, size, look == 3 ? 60 : 80, [&](QPainter& p) {
        p.translate(0, drop);
        icon(p, QPointF(w / 2.0, 32.0), ink, detail);
        p.setFont(captionFont(kCaptionPixelSize));
        p.setPen(ink);
        p.drawText(QRectF(0, 58, w, 22), Qt::AlignHCenter | Qt::AlignVCenter, QString::fromUtf8(caption));
    });
}

void drawServicesPage(QPainter& painter, const QSizeF& size, int look)
{
    drawPageButton(painter, size, look, drawHeadsetIcon, kPageCaptions[2]);
}

void drawCoursesPage(QPainter& painter, const QSizeF& size, int look)
{
    drawPageButton(painter, size, look, drawCourseIcon, kPageCaptions[1]);
}

void drawSoftwarePage(QPainter& painter, const QSizeF& size, int look)
{
    drawPageButton(painter, size, look, drawAppGridIcon, kPageCaptions[0]);
}

void drawUserCentrePage(QPainter& painter, const QSizeF& size, int look)
{
    drawPageButton(painter, size, look, drawPersonIcon, kPageCaptions[3]);
}

void drawExchangePage(QPainter& painter, const QSizeF& size, int look)
{
    drawPageButton(painter, size, look, drawGiftIcon, kPageCaptions[4]);
}

// --- More title-bar buttons -------------------------------------------------------------------

// A crisp outline of a window: one-pixel sides and a two-pixel top edge, as a title bar reads.
void drawWindowGlyph(QPainter& painter, const QRectF& frame, const QColor& colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    const double x = frame.left();
    const double y = frame.top();
    const double w = frame.width();
    const double h = frame.height();
    painter.drawRect(QRectF(x, y, w, 2));
    painter.drawRect(QRectF(x, y + h - 1, w, 1));
    painter.drawRect(QRectF(x, y + 2, 1, h - 3));
    painter.drawRect(QRectF(x + w - 1, y + 2, 1, h - 3));
    painter.restore();
}

QColor glyphColour(int look)
{
    return glyphPen(look).color();
}

// 159: the maximise button strip, three looks of 11 x 15.
void drawMaximiseButton(QPainter& painter, const QSizeF& size, int look)
{
    drawTitleButtonBackdrop(painter, size, look);
    drawWindowGlyph(painter, QRectF(2, 4, 7, 7), glyphColour(look));
}

// 180: the restore button strip, three looks of 12 x 15: a window in front of another.
void drawRestoreButton(QPainter& painter, const QSizeF& size, int look)
{
    drawTitleButtonBackdrop(painter, size, look);
    const QColor colour = glyphColour(look);
    drawWindowGlyph(painter, QRectF(2, 6, 6, 6), colour);
    // The window behind shows above and to the right of the front one.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRect(QRectF(4, 3, 6, 1));
    painter.drawRect(QRectF(4, 4, 1, 2));
    painter.drawRect(QRectF(9, 4, 1, 5));
    painter.drawRect(QRectF(8, 8, 1, 1));
    painter.restore();
}

// 157: the main menu button strip, three looks of 10 x 15: three bars.
void drawMenuButton(QPainter& painter, const QSizeF& size, int look)
{
    drawTitleButtonBackdrop(painter, size, look);
    // Whole pixel rows: thin bars this close together blur into one grey block otherwise.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(glyphColour(look));
    const int left = static_cast<int>(size.width()) / 2 - 3;
    for (int y : { 4, 7, 10 })
        painter.drawRect(QRect(left, y, 6, 1));
}

// 179: the maximise button of a smaller title bar, three looks of 13 x 12.
void drawSmallMaximiseButton(QPainter& painter, const QSizeF& size, int look)
{
    drawTitleButtonBackdrop(painter, size, look);
    drawWindowGlyph(painter, QRectF(3, 3, 7, 6), glyphColour(look));
}

// 170: the close X of the popup windows, three looks of 13 x 13, on the popup header (173):
// the title-bar glyph one size up, with a faint shadow so it also reads where a header is
// lighter.
void drawPopupClose(QPainter& painter, const QSizeF& size, int look)
{
    drawTitleButtonBackdrop(painter, size, look);
    const QPointF c(size.width() / 2.0, size.height() / 2.0);
    const double arm = 3.3;
    const auto cross = [&](const QPointF& at, const QPen& pen) {
        painter.setPen(pen);
        painter.drawLine(at + QPointF(-arm, -arm), at + QPointF(arm, arm));
        painter.drawLine(at + QPointF(-arm, arm), at + QPointF(arm, -arm));
    };
    QPen shadow = glyphPen(look);
    shadow.setColor(withAlpha(kNavy, 80));
    cross(c + QPointF(0, 0.8), shadow);
    cross(c, glyphPen(look));
}

// 172: the close button of the overlay over web pages, three looks of 29 x 26: a white X on a
// dark translucent disc ringed in white, so it reads over light and dark pages alike; house
// blue under the pointer, deeper and one pixel lower when pressed.
void drawOverlayClose(QPainter& painter, const QSizeF& size, int look)
{
    const QPointF c(size.width() / 2.0, size.height() / 2.0 - 0.5 + (look == 2 ? 1.0 : 0.0));
    const double radius = 11.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 40));
    painter.drawEllipse(c + QPointF(0, 1), radius + 1.0, radius + 1.0);

    const QColor fills[] = { withAlpha(kNavy, 165), withAlpha(kBlue, 240), withAlpha(kBlueDeep, 250) };
    QPen ring(withAlpha(kWhite, 215));
    ring.setWidthF(1.3);
    painter.setPen(ring);
    painter.setBrush(fills[look]);
    painter.drawEllipse(c, radius, radius);

    QPen cross(kWhite);
    cross.setWidthF(2.0);
    cross.setCapStyle(Qt::RoundCap);
    painter.setPen(cross);
    const double arm = 4.2;
    painter.drawLine(c + QPointF(-arm, -arm), c + QPointF(arm, arm));
    painter.drawLine(c + QPointF(-arm, arm), c + QPointF(arm, -arm));
}

// --- Update dialog ----------------------------------------------------------------------------

// A caption button of the update dialog, 104 x 28: a rounded plate with its caption, filled
// (`accent`, the suggested choice) or outlined. Hover lightens, pressed darkens and sinks one
// pixel, disabled greys out.
void drawCaptionButton(QPainter& painter, const QSizeF& size, int look, const char* caption, bool accent)
{
    const double drop = look == 2 ? 1.0 : 0.0;
    const QRectF plate(1.5, 1.5 + drop, size.width() - 3, size.height() - 4);
    QColor fill = accent ? kBlue : kWhite;
    QColor edge = accent ? kBlueDeep : kBlue;
    QColor ink = accent ? kWhite : kBlueDeep;
    if (look == 1) {
        fill = accent ? kBlueLight : QColor(234, 243, 255);
    } else if (look == 2) {
        fill = accent ? kBlueDeep : QColor(214, 230, 252);
    } else if (look == 3) {
        fill = QColor(228, 231, 236);
        edge = QColor(190, 196, 204);
        ink = QColor(150, 156, 166);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 26));
    painter.drawRoundedRect(plate.translated(0, 1.0), 5, 5);
    QPen outline(edge);
    outline.setWidthF(1.0);
    painter.setPen(outline);
    painter.setBrush(fill);
    painter.drawRoundedRect(plate, 5, 5);
    painter.setFont(captionFont(14, QFont::Bold));
    painter.setPen(ink);
    painter.drawText(plate, Qt::AlignCenter, QString::fromUtf8(caption));
}

// 135: 立刻升级, the suggested choice.
void drawUpdateNowButton(QPainter& painter, const QSizeF& size, int look)
{
    drawCaptionButton(painter, size, look, kUpdateCaptions[0], true);
}

// 131: 稍后再说.
void drawLaterButton(QPainter& painter, const QSizeF& size, int look)
{
    drawCaptionButton(painter, size, look, kUpdateCaptions[1], false);
}

// 134: 关闭退出.
void drawQuitButton(QPainter& painter, const QSizeF& size, int look)
{
    drawCaptionButton(painter, size, look, kUpdateCaptions[2], false);
}

// 133: the update dialog's title band, 511 x 44.
void drawUpdateTitleBand(QPainter& painter, const QSizeF& size, int)
{
    drawBand(painter, size, true);
}

// 132: the small logo at the left of the update dialog's title, 30 x 28: the application icon.
void drawUpdateLogo(QPainter& painter, const QSizeF& size, int look)
{
    const double side = std::min(size.width(), size.height());
    painter.translate((size.width() - side) / 2.0, (size.height() - side) / 2.0);
    drawApplicationIcon(painter, QSizeF(side, side), look);
}

// 138: the body of the update dialog, 506 x 254: near white, a whisper of blue at the top
// where it meets the title band.
void drawUpdateBody(QPainter& painter, const QSizeF& size, int)
{
    QLinearGradient fill(0, 0, 0, size.height());
    fill.setColorAt(0.0, QColor(238, 245, 255));
    fill.setColorAt(0.18, kWhite);
    fill.setColorAt(1.0, QColor(250, 252, 255));
    painter.fillRect(QRectF(QPointF(0, 0), size), fill);
}

// 137: the update dialog's close button, three looks of 24 x 24.
void drawUpdateCloseButton(QPainter& painter, const QSizeF& size, int look)
{
    drawTitleButtonBackdrop(painter, size, look);
    const QPointF c(size.width() / 2.0, size.height() / 2.0);
    const double arm = 5.0;
    QPen pen = glyphPen(look);
    pen.setWidthF(2.0);
    painter.setPen(pen);
    painter.drawLine(c + QPointF(-arm, -arm), c + QPointF(arm, arm));
    painter.drawLine(c + QPointF(-arm, arm), c + QPointF(arm, -arm));
}

// --- News popup and user panel ------------------------------------------------------------------

// 168: the news popup, 315 x 212: a blue band for the header (34 rows), a white body and a blue
// footer band (the last 32 rows) for the counter and the paging arrows, inside a thin deep-blue
// edge.
void drawNewsBackground(QPainter& painter, const QSizeF& size, int)
{
    const double w = size.width();
    const double h = size.height();
    painter.fillRect(QRectF(0, 0, w, h), kWhite);
    painter.save();
    drawBand(painter, QSizeF(w, 34), true);
    painter.translate(0, h - 32);
    drawBand(painter, QSizeF(w, 32), false);
    painter.restore();
    QLinearGradient body(0, 34, 0, h - 32);
    body.setColorAt(0.0, QColor(236, 244, 255));
    body.setColorAt(0.25, kWhite);
    body.setColorAt(1.0, kWhite);
    painter.fillRect(QRectF(0, 34, w, h - 66), body);
    QPen edge(withAlpha(kBlueDeep, 200));
    edge.setWidthF(1.0);
    painter.setPen(edge);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(0.5, 0.5, w - 1, h - 1));
}

// 169 and 171: the news popup's paging arrows, three looks of 14 x 12: a white triangle on the
// footer band, a light disc under the pointer, a darker one when pressed.
void drawPagingArrow(QPainter& painter, const QSizeF& size, int look, bool forward)
{
    drawTitleButtonBackdrop(painter, size, look);
    const QPointF c(size.width() / 2.0, size.height() / 2.0);
    const double d = forward ? 1.0 : -1.0;
    QPolygonF arrow;
    arrow << c + QPointF(-2.6 * d, -3.6) << c + QPointF(3.2 * d, 0) << c + QPointF(-2.6 * d, 3.6);
    painter.setPen(Qt::NoPen);
    painter.setBrush(look == 2 ? QColor(214, 232, 255) : kWhite);
    painter.drawPolygon(arrow);
}

void drawPreviousArrow(QPainter& painter, const QSizeF& size, int look)
{
    drawPagingArrow(painter, size, look, false);
}

void drawNextArrow(QPainter& painter, const QSizeF& size, int look)
{
    drawPagingArrow(painter, size, look, true);
}

// 147: the user panel's refresh button, three looks of 11 x 11: a white circular arrow.
void drawRefreshButton(QPainter& painter, const QSizeF& size, int look)
{
    drawTitleButtonBackdrop(painter, size, look);
    const QRectF ring(2.2, 2.2, size.width() - 4.4, size.height() - 4.4);
    QPen pen = glyphPen(look);
    pen.setWidthF(1.3);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawArc(ring, 60 * 16, 280 * 16);
    // The arrow head at the open end, pointing along the turn.
    constexpr double kSixtyDegrees = 3.14159265358979323846 / 3.0;
    const QPointF tip(ring.center().x() + ring.width() / 2.0 * std::cos(kSixtyDegrees),
                      ring.center().y() - ring.height() / 2.0 * std::sin(kSixtyDegrees));
    QPolygonF head;
    head << tip + QPointF(-2.6, -1.2) << tip + QPointF(1.0, -1.6) << tip + QPointF(0.2, 2.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(pen.color());
    painter.drawPolygon(head);
}

// 187 to 190: the VIP badge of levels 0 to 3, three looks of 21 x 12: a small plate with
// "V0" to "V3", grey for level 0, then bronze, silver-blue and gold; lighter under the pointer,
// darker when pressed.
void drawVipBadge(QPainter& painter, const QSizeF& size, int look, int level)
{
    const QColor plates[]
        = { QColor(150, 158, 170), QColor(196, 120, 60), QColor(110, 150, 205), QColor(232, 178, 36) };
    QColor plate = plates[level];
    if (look == 1)
        plate = plate.lighter(118);
    else if (look == 2)
        plate = plate.darker(118);
    const QRectF body(1.0, 1.0, size.width() - 2, size.height() - 2);
    painter.setPen(QPen(withAlpha(kWhite, 200), 1.0));
    painter.setBrush(plate);
    painter.drawRoundedRect(body, 3, 3);
    painter.setFont(captionFont(10, QFont::Bold));
    painter.setPen(kWhite);
    painter.drawText(body, Qt::AlignCenter, QStringLiteral("V%1").arg(level));
}

void drawVip0(QPainter& painter, const QSizeF& size, int look)
{
    drawVipBadge(painter, size, look, 0);
}

void drawVip1(QPainter& painter, const QSizeF& size, int look)
{
    drawVipBadge(painter, size, look, 1);
}

void drawVip2(QPainter& painter, const QSizeF& size, int look)
{
    drawVipBadge(painter, size, look, 2);
}

void drawVip3(QPainter& painter, const QSizeF& size, int look)
{
    drawVipBadge(painter, size, look, 3);
}

// --- Popup windows ----------------------------------------------------------------------------

// 174: the message centre's icon, 22 x 19: a white envelope with its flap drawn in blue.
void drawMessageIcon(QPainter& painter, const QSizeF&, int)
{
    const QRectF body(2.5, 3.5, 17, 12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(kNavy, 70));
    painter.drawRoundedRect(body.translated(0.6, 0.8), 2, 2);
    painter.setBrush(kWhite);
    painter.drawRoundedRect(body, 2, 2);

    QPen flap(kBlue);
    flap.setWidthF(1.3);
    flap.setJoinStyle(Qt::RoundJoin);
    flap.setCapStyle(Qt::RoundCap);
    painter.setPen(flap);
    painter.setBrush(Qt::NoBrush);
    QPainterPath fold;
    fold.moveTo(body.left() + 2.0, body.top() + 2.5);
    fold.lineTo(body.center().x(), body.top() + 7.5);
    fold.lineTo(body.right() - 2.0, body.top() + 2.5);
    painter.drawPath(fold);
}

// 178: a small window icon, 20 x 20: the application's toolbox on a blue tile with a light
// rim, so it stands out on the blue header it sits on.
void drawSmallWindowIcon(QPainter& painter, const QSizeF&, int)
{
    const QRectF tile(1, 1, 18, 18);
    QLinearGradient fill(tile.topLeft(), tile.bottomRight());
    fill.setColorAt(0.0, kBlueLight);
    fill.setColorAt(1.0, kBlueDeep);
    painter.setPen(QPen(withAlpha(kWhite, 200), 1.0));
    painter.setBrush(fill);
    painter.drawRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), 4.5, 4.5);

    QPen handle(kWhite);
    handle.setWidthF(1.4);
    painter.setPen(handle);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(7.7, 4.7, 4.6, 3.6), 1.2, 1.2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kWhite);
    painter.drawRoundedRect(QRectF(4.5, 7.5, 11, 8), 1.6, 1.6);
    painter.setBrush(kBlue);
    painter.drawRect(QRectF(4.5, 10.5, 11, 1));
    painter.drawRoundedRect(QRectF(9, 9.5, 2, 3), 0.6, 0.6);
}

// --- Menu bitmaps -----------------------------------------------------------------------------

// Menu icons are 16 x 16, opaque on the white of the menus, drawn in the house blues.
const QColor kMenuPale(226, 239, 255);

void drawPanelMenuIcon(QPainter& painter)
{
    painter.setPen(QPen(kBlue, 1.0));
    painter.setBrush(kWhite);
    painter.drawRoundedRect(QRectF(1.5, 2.5, 13, 11), 1.5, 1.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kBlue);
    painter.drawRoundedRect(QRectF(1, 2, 14, 4), 1.5, 1.5);
    painter.drawRect(QRectF(1, 4, 14, 2));
    painter.setBrush(kBlueLight);
    painter.drawRect(QRectF(3, 7, 3, 5));
    painter.drawRect(QRectF(7, 7, 6, 1));
    painter.drawRect(QRectF(7, 9, 6, 1));
    painter.drawRect(QRectF(7, 11, 4, 1));
}

void drawGearMenuIcon(QPainter& painter)
{
    const QPointF c(8, 8);
    QPainterPath gear;
    gear.addEllipse(c, 5.0, 5.0);
    for (int i = 0; i < 8; ++i) {
        QPainterPath tooth;
        tooth.addRoundedRect(QRectF(-1.4, -7.5, 2.8, 3.5), 0.6, 0.6);
        gear = gear.united(QTransform().translate(c.x(), c.y()).rotate(i * 45.0 + 22.5).map(tooth));
    }
    QPainterPath hole;
    hole.addEllipse(c, 2.1, 2.1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kBlue);
    painter.drawPath(gear.subtracted(hole));
}

void drawPadlockMenuIcon(QPainter& painter)
{
    QPen shackle(kBlueDeep);
    shackle.setWidthF(1.6);
    painter.setPen(shackle);
    painter.setBrush(Qt::NoBrush);
    QPainterPath bow;
    bow.moveTo(4.8, 7.5);
    bow.lineTo(4.8, 5.2);
    bow.arcTo(QRectF(4.8, 1.8, 6.4, 6.8), 180, -180);
    bow.lineTo(11.2, 7.5);
    painter.drawPath(bow);

    painter.setPen(Qt::NoPen);
    painter.setBrush(kBlue);
    painter.drawRoundedRect(QRectF(2.5, 7, 11, 8), 1.6, 1.6);
    painter.setBrush(kWhite);
    painter.drawEllipse(QPointF(8, 10.2), 1.4, 1.4);
    painter.drawRect(QRectF(7.4, 10.5, 1.2, 2.6));
}

void drawSignOutMenuIcon(QPainter& painter)
{
    QPen door(kBlue);
    door.setWidthF(1.5);
    door.setJoinStyle(Qt::RoundJoin);
    door.setCapStyle(Qt::RoundCap);
    painter.setPen(door);
    painter.setBrush(Qt::NoBrush);
    QPainterPath frame;
    frame.moveTo(8.5, 2.25);
    frame.lineTo(2.75, 2.25);
    frame.lineTo(2.75, 13.75);
    frame.lineTo(8.5, 13.75);
    painter.drawPath(frame);

    QPen arrow(kBlueDeep);
    arrow.setWidthF(1.6);
    arrow.setJoinStyle(Qt::RoundJoin);
    arrow.setCapStyle(Qt::RoundCap);
    painter.setPen(arrow);
    painter.drawLine(QPointF(6.5, 8), QPointF(14, 8));
    QPainterPath head;
    head.moveTo(10.8, 4.8);
    head.lineTo(14, 8);
    head.lineTo(10.8, 11.2);
    painter.drawPath(head);
}

void drawPowerMenuIcon(QPainter& painter)
{
    QPen pen(kBlueDeep);
    pen.setWidthF(1.7);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawArc(QRectF(2.3, 2.8, 11.4, 11.4), 125 * 16, 290 * 16);
    painter.drawLine(QPointF(8, 1.6), QPointF(8, 7.6));
}

void drawQuestionMenuIcon(QPainter& painter)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(kBlue);
    painter.drawEllipse(QPointF(8, 8), 7.0, 7.0);
    painter.setPen(kWhite);
    painter.setFont(captionFont(12, QFont::Bold));
    painter.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("?"));
}

void drawEnvelopeMenuIcon(QPainter& painter)
{
    painter.setPen(QPen(kBlue, 1.0));
    painter.setBrush(kMenuPale);
    painter.drawRoundedRect(QRectF(1.5, 3.5, 13, 9), 1.2, 1.2);
    QPen flap(kBlue);
    flap.setWidthF(1.1);
    flap.setJoinStyle(Qt::RoundJoin);
    painter.setPen(flap);
    painter.setBrush(Qt::NoBrush);
    QPainterPath fold;
    fold.moveTo(2.2, 4.2);
    fold.lineTo(8, 8.8);
    fold.lineTo(13.8, 4.2);
    painter.drawPath(fold);
}

void drawBinMenuIcon(QPainter& painter)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(kBlue);
    painter.drawRoundedRect(QRectF(2, 3.5, 12, 1.8), 0.6, 0.6);
    painter.setPen(QPen(kBlue, 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(6.5, 1.5, 3, 2));

    QPainterPath body;
    body.moveTo(3.5, 6);
    body.lineTo(12.5, 6);
    body.lineTo(11.8, 14.5);
    body.lineTo(4.2, 14.5);
    body.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(kBlue);
    painter.drawPath(body);
    painter.setBrush(kWhite);
    for (double x : { 6.0, 7.5, 9.0 })
        painter.drawRect(QRectF(x + 0.25, 8, 1, 4.5));
}

// --- Files of the user panel ------------------------------------------------------------------

// "gold.png", 12 x 14: a gold coin seen a little from the side, with a shine and a rim.
void drawGoldCoin(QPainter& painter, const QSizeF& size)
{
    const QRectF coin(0.5, 1.0, size.width() - 1.0, size.height() - 2.0);
    QRadialGradient fill(coin.center() - QPointF(1.5, 2.0), coin.width());
    fill.setColorAt(0.0, QColor(255, 240, 150));
    fill.setColorAt(0.6, QColor(246, 196, 40));
    fill.setColorAt(1.0, QColor(206, 146, 16));
    painter.setPen(QPen(QColor(170, 112, 10), 1.0));
    painter.setBrush(fill);
    painter.drawEllipse(coin);
    painter.setPen(QPen(withAlpha(QColor(255, 250, 220), 220), 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(coin.adjusted(2.5, 2.5, -2.5, -2.5));
}

// "头像.png", 64 x 64: the default head image, a light person silhouette on a house-blue disc.
void drawDefaultHead(QPainter& painter, const QSizeF& size)
{
    const QRectF disc(1, 1, size.width() - 2, size.height() - 2);
    QLinearGradient fill(0, 0, 0, size.height());
    fill.setColorAt(0.0, kBlueLight);
    fill.setColorAt(1.0, kBlue);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(disc);
    painter.save();
    QPainterPath clip;
    clip.addEllipse(disc);
    painter.setClipPath(clip);
    painter.setBrush(withAlpha(kWhite, 235));
    const double w = size.width();
    painter.drawEllipse(QPointF(w / 2.0, size.height() * 0.38), w * 0.17, w * 0.17);
    painter.drawEllipse(QPointF(w / 2.0, size.height() * 0.98), w * 0.34, w * 0.30);
    painter.restore();
}

struct AccountPicture
{
    const char* name;
    int width;
    int height;
    void (*draw)(QPainter& painter, const QSizeF& size);
};

const AccountPicture kAccountPictures[] = {
    { "gold.png", 12, 14, drawGoldCoin },
    { "头像.png", 64, 64, drawDefaultHead },
};

using MenuIcon = void (*)(QPainter& painter);

struct MenuBitmap
{
    const char* name;
    MenuIcon draw;
};

// clang-format off
const MenuBitmap kMenuBitmaps[] = {
    // The tray icon's menu.
    {"4-0", drawPanelMenuIcon},    // 打开主面板: open the main panel
    {"4-1", drawGearMenuIcon},     // 系统设置: settings
    {"4-2", drawPadlockMenuIcon},  // 修改密码: change the password
    {"4-3", drawSignOutMenuIcon},  // 注销: sign out
    {"4-4", drawPowerMenuIcon},    // 退出工具箱: quit
    // The main window's menu.
    {"0-1", drawPadlockMenuIcon},  // 修改密码: change the password
    {"0-2", drawQuestionMenuIcon}, // 常见问题: questions and answers
    {"0-3", drawEnvelopeMenuIcon}, // 消息管理: messages
    {"0-4", drawSignOutMenuIcon},  // 注销: sign out
    {"0-5", drawGearMenuIcon},     // 设置: settings
    {"0-6", drawBinMenuIcon},      // 清除缓存: clear the cache
};
// clang-format on

const int kMenuIconSize = 16;

// The bitmap as saved: 24 bits per pixel, no alpha channel, so the BMP writer stores plain RGB.
QImage renderMenuBitmap(const MenuBitmap& bitmap)
{
    QImage image(kMenuIconSize, kMenuIconSize, QImage::Format_RGB32);
    image.fill(kWhite);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    bitmap.draw(painter);
    painter.end();
    return image.convertToFormat(QImage::Format_RGB888);
}

struct Artwork
{
    int number;
    int lookWidth;
    int height;
    int looks;
    bool opaque;
    DrawFunction draw;
};

// clang-format off
const Artwork kArtwork[] = {
    // number, look width, height, looks, opaque, drawing
    {128,  256, 256, 1, false, drawApplicationIcon},     // application icon (window and tray)
    {131,  104,  28, 4, false, drawLaterButton},         // update dialog: 稍后再说
    {132,   30,  28, 1, false, drawUpdateLogo},          // update dialog: logo beside the title
    {133,  511,  44, 1, true,  drawUpdateTitleBand},     // update dialog: title band
    {134,  104,  28, 4, false, drawQuitButton},          // update dialog: 关闭退出
    {135,  104,  28, 4, false, drawUpdateNowButton},     // update dialog: 立刻升级
    {137,   24,  24, 3, false, drawUpdateCloseButton},   // update dialog: close X
    {138,  506, 254, 1, true,  drawUpdateBody},          // update dialog: body
    {147,   11,  11, 3, false, drawRefreshButton},       // user panel: refresh the coins
    {149, 1280,  90, 1, true,  drawHeaderBand},          // header band of the skinned windows
    {150,  102,  90, 4, false, drawServicesPage},        // page button: services
    {151,  102,  90, 4, false, drawCoursesPage},         // page button: courses
    {152,  102,  90, 4, false, drawSoftwarePage},        // page button: software catalogue
    {155,   11,  15, 3, false, drawCloseButton},         // close X: normal, hover, pressed
    {156,   11,  15, 3, false, drawMinimiseButton},      // minimise: normal, hover, pressed
    {157,   10,  15, 3, false, drawMenuButton},          // main menu: normal, hover, pressed
    {159,   11,  15, 3, false, drawMaximiseButton},      // maximise: normal, hover, pressed
    {168,  315, 212, 1, true,  drawNewsBackground},      // news popup: background
    {169,   14,  12, 3, false, drawPreviousArrow},       // news popup: previous message
    {170,   13,  13, 3, false, drawPopupClose},          // close X of the popup windows
    {171,   14,  12, 3, false, drawNextArrow},           // news popup: next message
    {172,   29,  26, 3, false, drawOverlayClose},        // close button of the web overlay
    {173,  812,  45, 1, true,  drawPopupHeader},         // header of the popup windows
    {174,   22,  19, 1, false, drawMessageIcon},         // message centre's icon
    {175,   30,  28, 1, false, drawNoticeIcon},          // bell at the left of a notice's band
    {178,   20,  20, 1, false, drawSmallWindowIcon},     // small window icon
    {179,   13,  12, 3, false, drawSmallMaximiseButton}, // maximise of a smaller title bar
    {180,   12,  15, 3, false, drawRestoreButton},       // restore: normal, hover, pressed
    {181,  102,  90, 4, false, drawUserCentrePage},      // page button: user centre
    {183,  102,  90, 4, false, drawExchangePage},        // page button: gold exchange
    {187,   21,  12, 3, false, drawVip0},                // user panel: VIP badge, level 0
    {188,   21,  12, 3, false, drawVip1},                // user panel: VIP badge, level 1
    {189,   21,  12, 3, false, drawVip2},                // user panel: VIP badge, level 2
    {190,   21,  12, 3, false, drawVip3},                // user panel: VIP badge, level 3
};
// clang-format on

QImage render(const Artwork& art)
{
    QImage image(art.lookWidth * art.looks, art.height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    for (int look = 0; look < art.looks; ++look) {
        painter.save();
        painter.translate(look * art.lookWidth, 0);
        painter.setClipRect(0, 0, art.lookWidth, art.height);
        art.draw(painter, QSizeF(art.lookWidth, art.height), look);
        painter.restore();
    }
    painter.end();
    return art.opaque ? image.convertToFormat(QImage::Format_RGB32) : image.convertToFormat(QImage::Format_ARGB32);
}

// Whether the caption face is installed and draws every caption character itself (not through
// a fallback that may be missing on the next machine). Says what is wrong when it is not.
bool captionFaceReady()
{
    const QFont font = captionFont(kCaptionPixelSize);
    const QString family = QFontInfo(font).family();
    if (!captionFamilies().contains(family)) {
        std::fprintf(stderr, "no face for the captions: none of %s is installed (got %s); install fonts-noto-cjk\n",
                     qPrintable(captionFamilies().join(QStringLiteral(", "))), qPrintable(family));
        return false;
    }
    const QRawFont raw = QRawFont::fromFont(font);
    std::vector<const char*> captions(std::begin(kPageCaptions), std::end(kPageCaptions));
    captions.insert(captions.end(), std::begin(kUpdateCaptions), std::end(kUpdateCaptions));
    for (const char* caption : captions) {
        for (const QChar ch : QString::fromUtf8(caption)) {
            if (!raw.supportsCharacter(ch)) {
                std::fprintf(stderr, "the face %s has no glyph for a character of \"%s\"\n", qPrintable(family),
                             caption);
                return false;
            }
        }
    }
    return true;
}

bool writeQrc(const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QTextStream out(&file);
    out << "<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"/\">\n";
    for (const Artwork& art : kArtwork)
        out << "  <file>png/" << art.number << ".png</file>\n";
    out << "</qresource>\n</RCC>\n";
    out.flush();
    return file.commit();
}

int writePictures(const QString& outDir)
{
    if (!QDir().mkpath(outDir + QStringLiteral("/png"))) {
        std::fprintf(stderr, "cannot create %s/png\n", qPrintable(outDir));
        return 1;
    }
    for (const Artwork& art : kArtwork) {
        const QString path = outDir + QStringLiteral("/png/") + QString::number(art.number) + QStringLiteral(".png");
        if (!render(art).save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    if (!writeQrc(outDir + QStringLiteral("/artwork.qrc"))) {
        std::fprintf(stderr, "cannot write the resource list\n");
        return 1;
    }
    return 0;
}

int writeMenuBitmaps(const QString& outDir)
{
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(outDir));
        return 1;
    }
    for (const MenuBitmap& bitmap : kMenuBitmaps) {
        const QString path = outDir + QLatin1Char('/') + QLatin1String(bitmap.name) + QStringLiteral(".bmp");
        if (!renderMenuBitmap(bitmap).save(path, "BMP")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}

// One picture on a transparent ground, antialiased, saved as PNG; says so when it cannot be.
bool writePng(const QString& path, const QSize& size, const std::function<void(QPainter&, const QSizeF&)>& draw)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing);
    draw(painter, QSizeF(size));
    painter.end();
    if (!image.convertToFormat(QImage::Format_ARGB32).save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

int writeAccountPictures(const QString& outDir)
{
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(outDir));
        return 1;
    }
    for (const AccountPicture& picture : kAccountPictures) {
        if (!writePng(outDir + QLatin1Char('/') + QString::fromUtf8(picture.name), QSize(picture.width, picture.height),
                      [&picture](QPainter& painter, const QSizeF& size) { picture.draw(painter, size); }))
            return 1;
    }
    return 0;
}

// The application icon at the sizes of the desktop's icon theme: "<size>.png".
int writeThemeIcons(const QString& outDir)
{
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(outDir));
        return 1;
    }
    for (const int side : { 16, 24, 32, 48, 64, 128, 256 }) {
        if (!writePng(outDir + QStringLiteral("/%1.png").arg(side), QSize(side, side),
                      [](QPainter& painter, const QSizeF& size) { drawApplicationIcon(painter, size, 0); }))
            return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const bool menu = argc == 3 && std::strcmp(argv[1], "--menu") == 0;
    const bool account = argc == 3 && std::strcmp(argv[1], "--account") == 0;
    const bool icons = argc == 3 && std::strcmp(argv[1], "--icons") == 0;
    if (argc != 2 && !menu && !account && !icons) {
        std::fprintf(stderr, "usage: %s <output folder>\n       %s --menu|--account|--icons <output folder>\n", argv[0],
                     argv[0]);
        return 2;
    }
    // Text needs the font database, which needs a platform; no screen is wanted.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (!captionFaceReady())
        return 1;

    const QString outDir = QString::fromLocal8Bit(argv[argc - 1]);
    if (account)
        return writeAccountPictures(outDir);
    if (icons)
        return writeThemeIcons(outDir);
    return menu ? writeMenuBitmaps(outDir) : writePictures(outDir);
}

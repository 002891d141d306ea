/*
 * Hosts a browser page in a fixed-size dialog with a painted header strip, an icon, the title and
 * two image buttons. All sizes are written in 96-DPI pixels and scaled through px. The constructor
 * creates the browser below the 40-pixel header. toggleMaximised then only lays the browser and
 * buttons out again, for the work area's size or the first size, while the window keeps its own
 * geometry.
 */
#include "shell/CDlgChild.h"

#include "browser/ClientHandler.h"
#include "browser/KavrenView.h"
#include "platform/gui/DpiScale.h"
#include "widgets/CTraButton.h"
#include "widgets/LoadPngImage.h"
#include "widgets/SkinFont.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace shell {

namespace {
const QColor kFrameColour(124, 186, 253);
const QColor kTitleColour(235, 255, 255);
// The window's size: its template's 754 x 382 dialog units in the dialog font.
constexpr int kWidth = 1131;
constexpr int kHeight = 620;
} // namespace

CDlgChild::CDlgChild(browser::BrowserRuntime& runtime, const QString& url, double scale, QWidget* parent)
    : widgets::SkinnedDialog(parent)
    , m_scale(scale)
    , m_handler(new browser::ClientHandler(runtime, this))
    , m_close(new widgets::CTraButton(this))
    , m_maximise(new widgets::CTraButton(this))
    , m_font(widgets::SkinFont::withPixelSize(22, QFont::Bold))
{
    // As with close(), a reject from the close button also deletes the dialog.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Kavren工具箱"));
    resize(px(kWidth), px(kHeight));
    // Kept as the size that toggleMaximised returns the content to.
    m_initialSize = size();
    widgets::LoadPngImage(m_header, 173);
    widgets::LoadPngImage(m_icon, 178);
    m_close->LoadStateImages(170, 13);
    m_close->setAccessibleName(QStringLiteral("关闭"));
    m_maximise->LoadStateImages(179, 13);
    m_maximise->setAccessibleName(QStringLiteral("最大"));
    connect(m_close, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(m_maximise, &QAbstractButton::clicked, this, &CDlgChild::toggleMaximised);
    m_close->setGeometry(width() - px(20), px(12), px(13), px(13));
    m_maximise->setGeometry(width() - px(45), px(12), px(13), px(12));
    // At scale 1 the browser takes 1128 x 578 from 1, 40, leaving the header strip above it.
    m_handler->createBrowser(this, QRect(px(1), px(40), width() - px(2) - px(1), height() - px(2) - px(40)), url);
}

CDlgChild::~CDlgChild() = default;

int CDlgChild::px(int pixels) const
{
    return platform::DpiScale::scaled(pixels, m_scale);
}

void CDlgChild::placeControls(const QSize& area)
{
    // Lays out for an area size rather than the window's. At scale 1 and 1131 x 620, the browser
    // is 1129 x 579, the close button's left edge is at 1106 and the maximise button's is at 1075.
    const int w = area.width() - px(2);
    // The QPointer is null once the handler is gone, and the browser window may not exist yet;
    // either way only the buttons move.
    if (m_handler && m_handler->browserWindow())
        m_handler->browserWindow()->setGeometry(px(1), px(40), w, area.height() - px(41));
    const int closeLeft = w - px(10) - px(13);
    m_close->setGeometry(closeLeft, px(12), px(13), px(13));
    // The 5-pixel gap is scaled by truncation here, not through px.
    m_maximise->setGeometry(closeLeft - px(13) - static_cast<int>(5 * m_scale) - px(13), px(12), px(13), px(13));
}

void CDlgChild::toggleMaximised()
{
    m_maximised = !m_maximised;
    // Without a primary screen, a maximise toggle lays out for the first size.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The window keeps its size; its content takes the work area's or the first size.
    placeControls(m_maximised && screen ? screen->availableGeometry().size() : m_initialSize);
    update();
}

void CDlgChild::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = width();
    paintSurface(painter, px(40), 1, kFrameColour);
    // The header picture is stretched over the top 40 scaled pixels and the icon is drawn
    // unscaled. The title comes from windowTitle, so setWindowTitle changes what is painted.
    if (!m_header.isNull())
        painter.drawImage(QRect(0, 0, w, px(40)), m_header);
    if (!m_icon.isNull())
        painter.drawImage(QPoint(0, px(7)), m_icon);
    painter.setFont(m_font);
    painter.setPen(kTitleColour);
    painter.drawText(QRect(px(35), px(9), w - px(100), px(30)), Qt::AlignLeft | Qt::AlignTop, windowTitle());
}

} // namespace shell

/*
 * Shows the service's announcement page in a skinned, always-on-top popup with its own close
 * button, in one of two ways. runModal builds a new browser, runs the dialog's loop and deletes
 * the browser when it ends. showModeless keeps one browser across calls and only reloads the page
 * once that browser exists. The handler is held in a QPointer, so a handler deleted anywhere
 * leaves it null and the next showModeless builds a new one. The header, icon and title are
 * painted by hand above the browser area.
 */
#include "shell/CMySysMoreNews.h"

#include "browser/ClientHandler.h"
#include "platform/ServiceConfig.h"
#include "platform/Trace.h"
#include "platform/gui/DpiScale.h"
#include "widgets/CTraButton.h"
#include "widgets/LoadPngImage.h"
#include "widgets/SkinFont.h"

#include <QPainter>

namespace shell {

namespace {
const QColor kFrameColour(124, 186, 253);
const QColor kTitleColour(230, 255, 255);
constexpr int kHeaderPicture = 173;
constexpr int kIconPicture = 174;
constexpr int kCloseStrip = 170;
} // namespace

CMySysMoreNews::CMySysMoreNews(browser::BrowserRuntime& runtime, double scale, QWidget* parent)
    : widgets::SkinnedDialog(parent, Qt::WindowStaysOnTopHint)
    , m_runtime(runtime)
    , m_scale(scale)
    , m_close(new widgets::CTraButton(this))
    , m_titleFont(widgets::SkinFont::withPixelSize(px(22), QFont::Bold))
{
    setObjectName(QStringLiteral("messageCentre"));
    setWindowTitle(QStringLiteral("消息管理中心"));
    m_close->setObjectName(QStringLiteral("messageCentreClose"));
    m_close->setAccessibleName(QStringLiteral("关闭"));
    // The close button rejects the dialog, which ends exec() in runModal or hides the modeless
    // window.
    connect(m_close, &QAbstractButton::clicked, this, &QDialog::reject);
    setUp();
}

CMySysMoreNews::~CMySysMoreNews() = default;

int CMySysMoreNews::px(int pixels) const
{
    return platform::DpiScale::scaled(pixels, m_scale);
}

void CMySysMoreNews::setUp()
{
    resize(px(802), px(560));
    widgets::LoadPngImage(m_header, kHeaderPicture);
    widgets::LoadPngImage(m_icon, kIconPicture);
    m_close->LoadStateImages(kCloseStrip, 13);
    // Placed after the resize so width() is already scaled. At scale 1 this gives 802 - 20 - 13 =
    // 769, so the 13-pixel button spans 769 to 782 and leaves a 20-pixel margin on the right.
    m_close->setGeometry(width() - px(20) - px(13), px(7), px(13), px(13));
}

void CMySysMoreNews::createBrowser()
{
    delete m_handler;
    m_handler = new browser::ClientHandler(m_runtime, this);
    // At scale 1 the browser starts at (1, 40) with size 800 × 519. It sits under the 40-pixel
    // header strip, one pixel in from the left edge, and inside the 802 × 560 window.
    m_handler->createBrowser(this, QRect(1, px(40), px(801) - 1, px(559) - px(40)),
                             platform::ServiceConfig::pageUrl(QLatin1String(platform::pages::kAnnouncements)));
}

int CMySysMoreNews::runModal()
{
    createBrowser();
    platform::Trace::event(QStringLiteral("message-centre"), QStringLiteral("modal"));
    const int result = exec();
    // Deleting through the QPointer clears it, so a later showModeless on this object creates a
    // new browser.
    delete m_handler;
    return result;
}

void CMySysMoreNews::showModeless()
{
    if (!m_handler) {
        createBrowser();
    } else {
        m_handler->loadUrl(platform::ServiceConfig::pageUrl(QLatin1String(platform::pages::kAnnouncements)));
    }
    platform::Trace::event(QStringLiteral("message-centre"), QStringLiteral("modeless"));
    show();
    raise();
    activateWindow();
}

void CMySysMoreNews::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = width();
    paintSurface(painter, px(40), px(1), kFrameColour);
    if (!m_header.isNull()) {
        // The top-left part of the header picture, stretched over the top of the window.
        const QRect source(0, 0, std::min(m_header.width(), w), std::min(m_header.height(), px(20)));
        // For example, a 1000 × 60 header on an 802-pixel-wide window gives an 802 × 20 source,
        // drawn 45 pixels high, which stretches it 2.25 times vertically.
        painter.drawImage(QRect(0, 0, w, px(45)), m_header, source);
    }
    if (!m_icon.isNull())
        painter.drawImage(QRect(px(5), px(7), px(22), px(19)), m_icon);
    painter.setFont(m_titleFont);
    painter.setPen(kTitleColour);
    painter.drawText(QRect(px(31), px(6), w - px(80), px(30)), Qt::AlignLeft | Qt::AlignTop, windowTitle());
}

} // namespace shell

/*
 * Shows a list of news messages one at a time in a small scaled popup at the bottom-right of the
 * primary screen's work area. m_current is a 1-based position in m_messages, and 0 means nothing
 * is shown. showNext, showPrevious and showMessage move it and copy that message into the header,
 * title, body and counter widgets. open shows the first message and starts a clock timer that
 * polls the pointer for hover colours. closeEvent stops that timer, empties the list and resets
 * the position, so openLink and the counter then see no message.
 */
#include "shell/CDialogMiniNews.h"

#include "platform/Clock.h"
#include "platform/DesktopOpener.h"
#include "platform/Trace.h"
#include "platform/gui/DpiScale.h"
#include "widgets/CMyCursorStatic.h"
#include "widgets/CTraButton.h"
#include "widgets/LoadPngImage.h"
#include "widgets/SkinFont.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QUrl>

namespace shell {

const char* const CDialogMiniNews::kDefaultHeader = "Kavren快报";

namespace {

constexpr int kBackgroundPicture = 168;
constexpr int kPreviousStrip = 169;
constexpr int kCloseStrip = 170;
constexpr int kNextStrip = 171;
constexpr int kWidth = 316;
constexpr int kHeight = 214;
const QColor kTitleColour(255, 0, 0);
const QColor kBodyColour(50, 50, 50);
const QColor kBodyHoverColour(70, 130, 225);

// Builds a child label whose text is drawn white through the palette's WindowText role; the header
// and the counter use it.
QLabel* whiteLabel(QWidget* parent, const QFont& font, Qt::Alignment alignment)
{
    auto* label = new QLabel(parent);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    label->setFont(font);
    label->setAlignment(alignment);
    return label;
}

} // namespace

// Every child geometry goes through px, so the layout is written in 96-DPI pixels and scaled by
// m_scale. Without a cursor function, QCursor gives the real pointer position.
CDialogMiniNews::CDialogMiniNews(QList<session::NewsMessage> messages, platform::DesktopOpener& desktop,
                                 platform::Clock& clock, double scale, std::function<QPoint()> cursor)
    : widgets::SkinnedDialog(nullptr, Qt::WindowStaysOnTopHint, Qt::Tool)
    , m_messages(std::move(messages))
    , m_desktop(desktop)
    , m_clock(clock)
    , m_scale(scale)
    , m_cursor(cursor ? std::move(cursor) : [] { return QCursor::pos(); })
{
    setObjectName(QStringLiteral("newsPopup"));
    setWindowTitle(QString::fromUtf8(kDefaultHeader));
    // Showing the popup leaves the focus with whichever window had it.
    setAttribute(Qt::WA_ShowWithoutActivating);
    widgets::LoadPngImage(m_background, kBackgroundPicture);

    const QFont headerFont = widgets::SkinFont::withCellHeight(px(22), QFont::Bold);
    const QFont smallFont = widgets::SkinFont::songWithCellHeight(px(15), QFont::Bold);
    m_header = whiteLabel(this, headerFont, Qt::AlignLeft | Qt::AlignVCenter);
    m_header->setObjectName(QStringLiteral("newsHeader"));
    m_header->setGeometry(px(12), px(5), px(250), px(26));

    m_title = new widgets::CMyCursorStatic(this);
    m_title->setObjectName(QStringLiteral("newsTitle"));
    m_title->setFont(smallFont);
    m_title->setColour(kTitleColour);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setGeometry(px(10), px(42), px(296), px(24));

    m_body = new widgets::CMyCursorStatic(this);
    m_body->setObjectName(QStringLiteral("newsBody"));
    m_body->setFont(widgets::SkinFont::withCellHeight(px(19), QFont::Medium));
    m_body->setColour(kBodyColour);
    m_body->setWordWrap(true);
    m_body->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_body->setGeometry(px(16), px(70), px(284), px(104));

    m_counter = whiteLabel(this, smallFont, Qt::AlignCenter);
    m_counter->setObjectName(QStringLiteral("newsCounter"));
    m_counter->setGeometry(px(244), px(186), px(44), px(20));

    const auto button = [this](const char* name, const char* caption, int strip, int lookWidth, QRect at) {
        auto* b = new widgets::CTraButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAccessibleName(QString::fromUtf8(caption));
        b->LoadStateImages(strip, lookWidth);
        b->setGeometry(at);
        return b;
    };
    m_previous = button("newsPrevious", "上一条", kPreviousStrip, 14, QRect(px(228), px(190), px(14), px(12)));
    m_next = button("newsNext", "下一条", kNextStrip, 14, QRect(px(290), px(190), px(14), px(12)));
    m_close = button("newsClose", "关闭", kCloseStrip, 13, QRect(px(293), px(10), px(13), px(13)));
    connect(m_previous, &QAbstractButton::clicked, this, &CDialogMiniNews::showPrevious);
    connect(m_next, &QAbstractButton::clicked, this, &CDialogMiniNews::showNext);
    connect(m_close, &QAbstractButton::clicked, this, &QWidget::close);
    // The title and the body both open the current message's link when clicked.
    connect(m_title, &widgets::CMyCursorStatic::clicked, this, &CDialogMiniNews::openLink);
    connect(m_body, &widgets::CMyCursorStatic::clicked, this, &CDialogMiniNews::openLink);

    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen the popup is placed against a 1024 x 768 area.
    const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    setGeometry(placement(work, m_scale));
    // Rounded corners: a 4 x 4 corner ellipse.
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(rect()), 2, 2);
    setMask(QRegion(rounded.toFillPolygon().toPolygon()));
}

CDialogMiniNews::~CDialogMiniNews() = default;

int CDialogMiniNews::px(int pixels) const
{
    return platform::DpiScale::scaled(pixels, m_scale);
}

QRect CDialogMiniNews::placement(const QRect& workArea, double scale)
{
    // QRect's right() and bottom() are inclusive, hence the + 1. A work area of 1920 x 1040 at the
    // origin, at scale 1, puts the 316 x 214 window at 1604, 826, flush with the corner.
    const QSize size(platform::DpiScale::scaled(kWidth, scale), platform::DpiScale::scaled(kHeight, scale));
    return QRect(QPoint(workArea.right() + 1 - size.width(), workArea.bottom() + 1 - size.height()), size);
}

void CDialogMiniNews::open()
{
    m_open = true;
    // m_current is 0 before the first open, so this lands on message 1. With an empty list nothing
    // is set, and the labels keep what they held.
    showNext();
    show();
    raise();
    // The hover timer exists only while the popup is open; closeEvent releases it.
    m_hoverTimer = m_clock.every(kHoverMs, [this] { hoverTick(); });
    platform::Trace::event(QStringLiteral("news-popup"), QStringLiteral("%1 %2").arg(counterText(), titleText()));
}

void CDialogMiniNews::append(const QList<session::NewsMessage>& messages)
{
    // m_current is left as it is, so before open the counter reads 0/n.
    m_messages.append(messages);
    m_counter->setText(counterText());
    platform::Trace::event(QStringLiteral("news-appended"), counterText());
}

QString CDialogMiniNews::counterText() const
{
    return QStringLiteral("%1/%2").arg(m_current).arg(m_messages.size());
}

QString CDialogMiniNews::headerText() const
{
    return m_header->text();
}

QString CDialogMiniNews::titleText() const
{
    return m_title->text();
}

QString CDialogMiniNews::bodyText() const
{
    return m_body->text();
}

QColor CDialogMiniNews::bodyColour() const
{
    return m_body->palette().color(QPalette::WindowText);
}

void CDialogMiniNews::showNext()
{
    // From m_current 0 the modulo gives message 1. With 3 messages and message 3 shown, 3 % 3 + 1
    // also gives 1.
    const int count = messageCount();
    if (count == 0)
        return;
    // After the last comes the first (for a single message too: that one again).
    showMessage(m_current % count + 1);
}

void CDialogMiniNews::showPrevious()
{
    // From m_current 0 this also goes to the last message.
    const int count = messageCount();
    if (count == 0)
        return;
    // Before the first comes the last.
    showMessage(m_current > 1 ? m_current - 1 : count);
}

void CDialogMiniNews::showMessage(int index)
{
    // index is 1-based, from 1 to messageCount(), as showNext and showPrevious compute it.
    m_current = index;
    session::NewsMessage& message = m_messages[index - 1];
    // An empty type name is replaced in the stored message itself, so the default header stays
    // with that message.
    if (message.typeName.isEmpty())
        message.typeName = QString::fromUtf8(kDefaultHeader);
    m_counter->setText(counterText());
    m_title->setText(message.title);
    m_body->setText(message.content);
    m_header->setText(message.typeName);
    platform::Trace::event(QStringLiteral("news-shown"), counterText());
}

void CDialogMiniNews::openLink()
{
    // Before open and after closeEvent, m_current is 0, so no link is looked up.
    if (m_current < 1 || m_current > messageCount())
        return;
    const QString link = m_messages[m_current - 1].link;
    platform::Trace::event(QStringLiteral("news-link"), link);
    // A message without a link is still traced but opens nothing.
    if (!link.isEmpty())
        m_desktop.openWebAddress(QUrl(link));
}

void CDialogMiniNews::hoverTick()
{
    // Polls the pointer instead of using enter and leave events. Each widget's global rectangle is
    // tested against the cursor, and only a change of state acts, so the body colour is set once
    // per crossing and the title is repainted once.
    const QPoint at = m_cursor();
    const bool overBody = m_body->isVisible() && QRect(m_body->mapToGlobal(QPoint()), m_body->size()).contains(at);
    const bool overTitle = m_title->isVisible() && QRect(m_title->mapToGlobal(QPoint()), m_title->size()).contains(at);
    if (overBody != m_bodyHover) {
        m_bodyHover = overBody;
        m_body->setColour(overBody ? kBodyHoverColour : kBodyColour);
    }
    if (overTitle != m_titleHover) {
        m_titleHover = overTitle;
        m_title->update();
    }
}

void CDialogMiniNews::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (!m_background.isNull()) {
        // The picture's top-left part of the window's size at 96 DPI, stretched to the window.
        const QRect source(0, 0, std::min(m_background.width(), static_cast<int>(width() / m_scale)),
                           std::min(m_background.height(), static_cast<int>(height() / m_scale)));
        // With a window 474 wide at scale 1.5, the source is at most 316 wide, so the picture is
        // drawn at 1.5 times its size.
        painter.drawImage(rect(), m_background, source);
    }
}

void CDialogMiniNews::closeEvent(QCloseEvent* event)
{
    // The window ends with its messages; the object stays with its owner.
    m_open = false;
    // The timer is released first, so no hoverTick runs against the emptied window. A later open
    // starts from message 1 of whatever append has added since.
    m_hoverTimer.reset();
    m_messages.clear();
    m_current = 0;
    platform::Trace::event(QStringLiteral("news-closed"));
    widgets::SkinnedDialog::closeEvent(event);
}

} // namespace shell

#include "shell/CCheckOnLine.h"

#include "browser/ClientHandler.h"
#include "browser/KavrenView.h"
#include "browser/PageCalls.h"
#include "platform/MessageIds.h"
#include "platform/MessageMap.h"
#include "platform/Trace.h"
#include "platform/WebAddress.h"
#include "widgets/CTraButton.h"
#include "widgets/SkinFont.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QUrl>

#include <algorithm>
#include <climits>

namespace shell {

namespace {
const QColor kStripColour(57, 141, 239);
const QColor kTitleColour(235, 255, 255);
const QColor kFrameColour(161, 161, 161);
constexpr int kStripHeight = 35;
constexpr int kCloseStrip = 155;
} // namespace

CCheckOnLine::CCheckOnLine(browser::BrowserRuntime& runtime, std::function<void(const QString&)> runInCurrentPage,
                           QWidget* parent)
    : widgets::SkinnedDialog(parent)
    , m_runtime(runtime)
    , m_runInCurrentPage(std::move(runInCurrentPage))
    , m_messages(new platform::MessageMap(this))
    , m_close(new widgets::CTraButton(this))
    , m_titleFont(widgets::SkinFont::withPixelSize(20, QFont::Bold))
{
    setObjectName(QStringLiteral("webDialog"));
    m_close->setObjectName(QStringLiteral("webDialogClose"));
    m_close->setAccessibleName(QStringLiteral("关闭"));
    m_close->LoadStateImages(kCloseStrip, 11);
    connect(m_close, &QAbstractButton::clicked, this, [this] { tryClose(1); });
    m_messages->on(platform::msg::kCloseWebDialog, [this](quintptr code, const QVariant&) {
        // Without a dialog on screen there is nothing to close, and the code is not kept for a
        // later one. Otherwise as a posted window close: asked from an ordinary event, after the
        // page's call.
        if (!isVisible()) {
            platform::Trace::event(QStringLiteral("web-dialog-close-ignored"), QString::number(qintptr(code)));
            return qintptr(0);
        }
        m_closeCode = static_cast<int>(static_cast<qintptr>(code));
        close();
        return qintptr(0);
    });
}

CCheckOnLine::~CCheckOnLine() = default;

void CCheckOnLine::requestClose(int closeCode)
{
    m_messages->post(platform::msg::kCloseWebDialog, static_cast<quintptr>(static_cast<qintptr>(closeCode)));
}

bool CCheckOnLine::open(const QString& description)
{
    if (isVisible()) {
        platform::Trace::event(QStringLiteral("web-dialog-raised"));
        show();
        raise();
        activateWindow();
        return true;
    }
    WebDialogDescription d;
    // A description we cannot read would give an empty dialog nobody can see but that still
    // holds the whole program: refuse it instead. So is one that names no web address.
    if (!WebDialogDescription::decode(description, &d) || d.dx <= 0 || d.dy <= 0
        || !platform::WebAddress::isWeb(QUrl(d.url))) {
        platform::Trace::event(QStringLiteral("web-dialog-refused"), d.url.left(200));
        return false;
    }
    m_description = d;
    setWindowTitle(m_description.title);
    place();
    m_close->setGeometry(width() - 30, 10, 11, 15);

    delete m_handler;
    m_handler = new browser::ClientHandler(m_runtime, this);
    m_handler->createBrowser(this, QRect(10, 45, width() - 20, height() - 55), m_description.url);
    m_ending = false;
    platform::Trace::event(QStringLiteral("web-dialog-open"),
                           QStringLiteral("%1,%2 %3x%4").arg(x()).arg(y()).arg(width()).arg(height()));
    exec();
    platform::Trace::event(QStringLiteral("web-dialog-closed"), QString::number(m_closeCode));
    // The next opening gets a new browser; this one goes with its page.
    delete m_handler;
    return true;
}

void CCheckOnLine::place()
{
    const QWidget* owner = parentWidget();
    const QRect around = owner ? owner->frameGeometry() : QRect();
    const int cx = (around.left() + around.right() + 1) / 2;
    const int cy = (around.top() + around.bottom() + 1) / 2;
    // Around the owner's centre, computed wide: no offset a page sends can overflow.
    const qint64 left = qint64(m_description.x) + cx - m_description.dx / 2;
    const qint64 top = qint64(m_description.y) + cy - m_description.dy / 2;
    QRect placed(0, 0, m_description.dx, m_description.dy);
    // The modal dialog lies wholly on the work area: one off it (a page may ask for any place)
    // could be neither seen nor closed while it holds the main window, and one larger than the
    // work area is cut to it.
    const QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect work = screen->availableGeometry();
        placed.setSize(placed.size().boundedTo(work.size()));
        placed.moveLeft(static_cast<int>(std::clamp<qint64>(left, work.left(), work.right() + 1 - placed.width())));
        placed.moveTop(static_cast<int>(std::clamp<qint64>(top, work.top(), work.bottom() + 1 - placed.height())));
    } else {
        placed.moveLeft(static_cast<int>(std::clamp<qint64>(left, INT_MIN / 2, INT_MAX / 2)));
        placed.moveTop(static_cast<int>(std::clamp<qint64>(top, INT_MIN / 2, INT_MAX / 2)));
    }
    setGeometry(placed);
}

void CCheckOnLine::tryClose(int closeCode)
{
    // The question waits with events flowing: a close that comes meanwhile (a second click, Esc,
    // a close request) is the same request and is not asked again.
    if (m_ending || m_asking)
        return;
    m_asking = true;
    const bool mayClose = !m_handler
        || m_handler->askTraced(QStringLiteral("web-dialog"), browser::PageCalls::webDialogClosingQuestion(closeCode));
    m_asking = false;
    if (!mayClose)
        return;
    m_ending = true;
    reject();
    if (m_runInCurrentPage)
        m_runInCurrentPage(browser::PageCalls::webDialogClosed(closeCode));
}

void CCheckOnLine::closeEvent(QCloseEvent* event)
{
    // Our own end (after the page agreed) passes; any other close asks the page first.
    if (m_ending) {
        event->accept();
        return;
    }
    event->ignore();
    tryClose(m_closeCode);
}

void CCheckOnLine::keyPressEvent(QKeyEvent* event)
{
    // Esc closes as the window's close does (the page is asked); Enter stays dropped.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        close();
        return;
    }
    widgets::SkinnedDialog::keyPressEvent(event);
}

void CCheckOnLine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = width();
    paintSurface(painter, kStripHeight, 2, kFrameColour);
    painter.fillRect(QRect(0, 0, w, kStripHeight), kStripColour);
    painter.setFont(m_titleFont);
    painter.setPen(kTitleColour);
    painter.drawText(QRect(10, 5, w - 50, kStripHeight - 5), Qt::AlignLeft | Qt::AlignTop, m_description.title);
}

} // namespace shell

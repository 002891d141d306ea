/*
 * A child panel that starts hidden and is painted plain white, with one image close button whose
 * click is passed on as closeClicked. The panel does not hide itself on that click, so its owner
 * decides what closing does.
 */
#include "shell/CMyPayChildWnd.h"

#include "widgets/CTraButton.h"

#include <QPainter>

namespace shell {

namespace {
constexpr int kCloseStrip = 172;
constexpr int kCloseLookWidth = 29;
} // namespace

CMyPayChildWnd::CMyPayChildWnd(QWidget* parent)
    : QWidget(parent)
    , m_close(new widgets::CTraButton(this))
{
    setObjectName(QStringLiteral("overlay"));
    m_close->setObjectName(QStringLiteral("overlayClose"));
    m_close->setAccessibleName(QStringLiteral("关闭"));
    m_close->LoadStateImages(kCloseStrip, kCloseLookWidth);
    connect(m_close, &QAbstractButton::clicked, this, &CMyPayChildWnd::closeClicked);
    hide();
}

void CMyPayChildWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
}

} // namespace shell

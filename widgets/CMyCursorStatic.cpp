#include "widgets/CMyCursorStatic.h"

#include <QMouseEvent>

namespace widgets {

CMyCursorStatic::CMyCursorStatic(QWidget* parent)
    : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
    setAutoFillBackground(false);
}

void CMyCursorStatic::setColour(const QColor& colour)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, colour);
    setPalette(palette);
}

void CMyCursorStatic::mousePressEvent(QMouseEvent* event)
{
    // Taken here, so the window's drag hit test does not start a move from a link.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void CMyCursorStatic::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click)
        emit clicked();
}

} // namespace widgets

/*
 * The frameless base window of the skinned dialogs, with a DragHitTest so its surface drags it,
 * and Return, Enter and Escape swallowed.
 */
#include "widgets/SkinnedDialog.h"

#include "widgets/DragHitTest.h"

#include <QKeyEvent>
#include <QPainter>

namespace widgets {

SkinnedDialog::SkinnedDialog(QWidget* parent, Qt::WindowFlags extraFlags, Qt::WindowType type)
    : QDialog(parent, type | Qt::FramelessWindowHint | extraFlags)
    , m_dragHitTest(new DragHitTest(this))
    , m_droppedKeys { Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape }
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void SkinnedDialog::paintSurface(QPainter& painter, int bandHeight, int inset, const QColor& frame) const
{
    const int right = width() - inset;
    // With inset 1 on a 400 by 200 window the frame runs along x 399 and y 199, the last pixel
    // column and row.
    const int bottom = height() - inset;
    painter.fillRect(rect(), Qt::white);
    painter.setPen(frame);
    painter.drawLine(0, bandHeight, 0, bottom);
    painter.drawLine(0, bottom, right, bottom);
    painter.drawLine(right, bottom, right, bandHeight);
}

void SkinnedDialog::keyPressEvent(QKeyEvent* event)
{
    // Swallowed keys never reach QDialog, which would otherwise press the default button or reject
    // on Escape.
    if (m_droppedKeys.contains(event->key())) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace widgets

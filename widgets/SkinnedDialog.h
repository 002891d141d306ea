#pragma once

#include <QDialog>
#include <QList>

class QColor;
class QPainter;

namespace widgets {

class DragHitTest;

// The base of the skinned dialogs: no system frame, a surface the subclass paints completely in
// paintEvent (nothing is erased first, so nothing flickers), and the drag hit test, so the user
// moves the dialog by its surface. Children without a background of their own (labels, image
// buttons) show the painted surface through.
//
// Enter and Esc would end a QDialog as accepted or rejected; a skinned dialog ends only by its
// own buttons, so both keys are dropped when they reach the dialog (a focused child, such as a
// web page's form, still gets them first). A dialog that gives one of them a meaning of its own
// takes it out of the dropped keys and handles it in keyPressEvent.
class SkinnedDialog : public QDialog
{
    Q_OBJECT

public:
    // `extraFlags` adds window flags, e.g. Qt::WindowStaysOnTopHint for notices; `type` is
    // Qt::Window for a main window (its own taskbar entry, minimisable).
    explicit SkinnedDialog(QWidget* parent = nullptr, Qt::WindowFlags extraFlags = {},
                           Qt::WindowType type = Qt::Dialog);

    DragHitTest* dragHitTest() const { return m_dragHitTest; }

protected:
    // The keys keyPressEvent drops (Enter, Return and Esc unless changed).
    void setDroppedKeys(QList<int> keys) { m_droppedKeys = std::move(keys); }

    // The start of every skinned surface: white all over, and the frame's left, bottom and
    // right lines in `frame`, from the bottom of the title band at `bandHeight` down, `inset`
    // pixels in from the right and bottom edges. The subclass then paints its band.
    void paintSurface(QPainter& painter, int bandHeight, int inset, const QColor& frame) const;

    void keyPressEvent(QKeyEvent* event) override;

private:
    DragHitTest* m_dragHitTest;
    QList<int> m_droppedKeys;
};

} // namespace widgets

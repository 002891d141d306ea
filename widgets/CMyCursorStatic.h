#pragma once

#include <QLabel>

namespace widgets {

// A text control under a hand cursor that reports clicks: the clickable texts of the user
// panel and the news popup. It paints no background of its own, so the window's picture shows
// through.
class CMyCursorStatic : public QLabel
{
    Q_OBJECT

public:
    explicit CMyCursorStatic(QWidget* parent = nullptr);

    // The text colour.
    void setColour(const QColor& colour);

signals:
    // A left click: press and release on the control.
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_pressed = false;
};

} // namespace widgets

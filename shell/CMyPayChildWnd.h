#pragma once

#include <QWidget>

namespace widgets {
class CTraButton;
}

namespace shell {

// The overlay: a child window of the main window that lies over the page browsers and holds
// the overlay browser (the main window's, created inside it) and its own close button. It
// belongs to the page that opened it; the main window shows and hides it as pages switch.
class CMyPayChildWnd : public QWidget
{
    Q_OBJECT
public:
    explicit CMyPayChildWnd(QWidget* parent);

    widgets::CTraButton* closeButton() const { return m_close; }

signals:
    // The close button: the main window asks the page inside, then closes.
    void closeClicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    widgets::CTraButton* m_close;
};

} // namespace shell

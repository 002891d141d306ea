#pragma once

#include "session/NewsMessage.h"
#include "widgets/SkinnedDialog.h"

#include <QImage>
#include <QList>

#include <functional>
#include <memory>

class QLabel;

namespace platform {
class Clock;
class ClockTimer;
class DesktopOpener;
} // namespace platform
namespace widgets {
class CMyCursorStatic;
class CTraButton;
} // namespace widgets

namespace shell {

// The news popup: one message at a time at the bottom-right corner of the work area, above
// every window and without a taskbar entry, with the message's type as its header, its title
// (red, centred) and its text, a counter "i/n" and previous and next buttons that wrap around.
// A click on the title or the text opens the message's link in the default browser (web
// addresses only). It never moves on, fades or closes by itself; its close button ends its
// window, and the owner decides when the object goes. Enter and Esc do nothing.
class CDialogMiniNews : public widgets::SkinnedDialog
{
    Q_OBJECT

public:
    static constexpr int kHoverMs = 50;
    static const char* const kDefaultHeader; // "Kavren快报", for a message without a type name

    // cursor: where the pointer is on the screen (the hover colours follow it on the clock).
    CDialogMiniNews(QList<session::NewsMessage> messages, platform::DesktopOpener& desktop, platform::Clock& clock,
                    double scale, std::function<QPoint()> cursor = {});
    ~CDialogMiniNews() override;

    // Shows the first message and the window at its corner, without taking the focus.
    void open();
    // False once the user closed it.
    bool isOpen() const { return m_open; }
    // Adds messages at the end; the message on screen stays, the counter shows the new total.
    void append(const QList<session::NewsMessage>& messages);

    void showNext();
    void showPrevious();
    int currentIndex() const { return m_current; }
    int messageCount() const { return static_cast<int>(m_messages.size()); }
    QString counterText() const;
    QString headerText() const;
    QString titleText() const;
    QString bodyText() const;
    QColor bodyColour() const;
    // The message's link, as a click on its title or text opens it.
    void openLink();

    // The rectangle the window takes in a work area, at a display scale.
    static QRect placement(const QRect& workArea, double scale);

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    int px(int pixels) const;
    void showMessage(int index);
    void hoverTick();

    QList<session::NewsMessage> m_messages;
    int m_current = 0;
    bool m_open = false;
    platform::DesktopOpener& m_desktop;
    platform::Clock& m_clock;
    double m_scale;
    std::function<QPoint()> m_cursor;
    std::unique_ptr<platform::ClockTimer> m_hoverTimer;
    bool m_bodyHover = false;
    bool m_titleHover = false;
    QImage m_background;
    QLabel* m_header;
    widgets::CMyCursorStatic* m_title;
    widgets::CMyCursorStatic* m_body;
    QLabel* m_counter;
    widgets::CTraButton* m_previous;
    widgets::CTraButton* m_next;
    widgets::CTraButton* m_close;
};

} // namespace shell

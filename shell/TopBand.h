#pragma once

#include "shell/CUserManagerMy.h"
#include "shell/PageNavigation.h"

#include <QImage>
#include <QObject>
#include <QPointer>

#include <array>

class QAbstractButton;
class QPainter;
class QWidget;

namespace widgets {
class CTraButton;
}

namespace shell {

struct MainLayout;

// The main window's top band: the band picture, the five page buttons, the title buttons
// (关闭, 最大 or 还原, 最小, 菜单) and, once the user logged in, the user panel, as children of
// the window, placed as MainLayout says. It reports the buttons' clicks; the window decides what
// they do. The user panel's shortcuts to pages act as the page buttons do.
class TopBand : public QObject
{
    Q_OBJECT
public:
    explicit TopBand(QWidget* window);

    std::array<QAbstractButton*, PageNavigation::kPageCount> pageButtons() const;
    QAbstractButton* menuButton() const;
    // Makes the user panel and starts it (after the login). Its page shortcuts click the page
    // buttons.
    void createUserPanel(CUserManagerMy::Needs needs);
    CUserManagerMy* userPanel() const { return m_userPanel; }
    void removeUserPanel() { delete m_userPanel; }
    void layOut(const MainLayout& layout);
    // 还原 shows in 最大's place while the window is maximised.
    void setMaximised(bool maximised);
    // Paints the band picture over the top `height` pixels of a window `width` wide.
    void paint(QPainter& painter, int width, int height) const;

signals:
    void pageClicked(int page);
    void closeClicked();
    void maximiseClicked();
    void restoreClicked();
    void minimiseClicked();
    void menuClicked();

private:
    widgets::CTraButton* titleButton(const char* name, const char* caption, int picture, int lookWidth);

    QWidget* m_window;
    QImage m_picture;
    std::array<widgets::CTraButton*, PageNavigation::kPageCount> m_pageButtons {};
    widgets::CTraButton* m_close;
    widgets::CTraButton* m_maximise;
    widgets::CTraButton* m_restore;
    widgets::CTraButton* m_minimise;
    widgets::CTraButton* m_menu;
    QPointer<CUserManagerMy> m_userPanel; // a child of the window
    QRect m_userPanelPlace;
};

} // namespace shell

/*
 * Creates the top band's buttons as children of the window and forwards their clicks as its own
 * signals; the window places them by calling layOut with a MainLayout. Page buttons report 1-based
 * page numbers in pageClicked but sit at index page − 1. The user panel may be created before or
 * after the first layOut, because its place is remembered and either order ends with the panel
 * positioned. paint only draws the band picture, and the window calls it from its own painting.
 */
#include "shell/TopBand.h"

#include "shell/MainLayout.h"
#include "widgets/CTraButton.h"
#include "widgets/LoadPngImage.h"

#include <QPainter>

namespace shell {

namespace {

constexpr int kBandPicture = 149;

// The page buttons: picture strip and caption, pages 1 to 5.
struct PageButton
{
    int picture;
    const char* caption;
    const char* name;
};
// Index i holds page i + 1, so the order of this table is the order of the numbers pageClicked
// reports.
const std::array<PageButton, PageNavigation::kPageCount> kPageButtons = { {
    { 152, "电商软件", "page1Button" },
    { 151, "电商课程", "page2Button" },
    { 150, "电商服务", "page3Button" },
    { 181, "个人中心", "page4Button" },
    { 183, "微商软件", "page5Button" },
} };

} // namespace

TopBand::TopBand(QWidget* window)
    : QObject(window)
    , m_window(window)
{
    widgets::LoadPngImage(m_picture, kBandPicture);
    // p runs from 1 to kPageCount so each lambda captures the page number the signal reports,
    // while the storage slot is p − 1.
    for (int p = 1; p <= PageNavigation::kPageCount; ++p) {
        const PageButton& info = kPageButtons[p - 1];
        auto* button = new widgets::CTraButton(window);
        button->setObjectName(QString::fromLatin1(info.name));
        button->setAccessibleName(QString::fromUtf8(info.caption));
        button->setToolTip(QString::fromUtf8(info.caption));
        button->LoadStateImages(info.picture, 102);
        // p is captured by value, so each button keeps its own number: the first button emits
        // pageClicked(1), the fifth pageClicked(5).
        connect(button, &QAbstractButton::clicked, this, [this, p] { emit pageClicked(p); });
        m_pageButtons[p - 1] = button;
    }
    m_close = titleButton("closeButton", "关闭", 155, 11);
    m_maximise = titleButton("maximiseButton", "最大", 159, 11);
    m_restore = titleButton("restoreButton", "还原", 180, 12);
    m_minimise = titleButton("minimiseButton", "最小", 156, 11);
    m_menu = titleButton("menuButton", "菜单", 157, 10);
    connect(m_close, &QAbstractButton::clicked, this, &TopBand::closeClicked);
    connect(m_maximise, &QAbstractButton::clicked, this, &TopBand::maximiseClicked);
    connect(m_restore, &QAbstractButton::clicked, this, &TopBand::restoreClicked);
    connect(m_minimise, &QAbstractButton::clicked, this, &TopBand::minimiseClicked);
    connect(m_menu, &QAbstractButton::clicked, this, &TopBand::menuClicked);
    // The band starts unmaximised, with 最大 shown and 还原 hidden.
    setMaximised(false);
}

widgets::CTraButton* TopBand::titleButton(const char* name, const char* caption, int picture, int lookWidth)
{
    auto* button = new widgets::CTraButton(m_window);
    button->setObjectName(QString::fromLatin1(name));
    button->setAccessibleName(QString::fromUtf8(caption));
    button->LoadStateImages(picture, lookWidth);
    return button;
}

std::array<QAbstractButton*, PageNavigation::kPageCount> TopBand::pageButtons() const
{
    std::array<QAbstractButton*, PageNavigation::kPageCount> buttons {};
    // Copies into an array of the base pointer type, because a std::array of derived pointers does
    // not convert to one of base pointers.
    std::copy(m_pageButtons.begin(), m_pageButtons.end(), buttons.begin());
    return buttons;
}

QAbstractButton* TopBand::menuButton() const
{
    return m_menu;
}

void TopBand::layOut(const MainLayout& layout)
{
    m_close->setGeometry(layout.close);
    m_maximise->setGeometry(layout.maximise);
    // 还原 shares 最大's rectangle, and setMaximised keeps only one of the two visible.
    m_restore->setGeometry(layout.maximise);
    m_minimise->setGeometry(layout.minimise);
    m_menu->setGeometry(layout.menu);
    for (int p = 0; p < PageNavigation::kPageCount; ++p)
        m_pageButtons[p]->setGeometry(layout.pageButtons[p]);
    // Kept so that a panel created after this call still gets its place.
    m_userPanelPlace = layout.userPanel;
    if (m_userPanel)
        m_userPanel->setGeometry(m_userPanelPlace);
}

void TopBand::createUserPanel(CUserManagerMy::Needs needs)
{
    // Replaces any pressPageButton the caller set, so the panel's shortcuts emit the same
    // pageClicked as the page buttons.
    needs.pressPageButton = [this](int page) { emit pageClicked(page); };
    m_userPanel = new CUserManagerMy(std::move(needs), m_window);
    // Before the first layOut the stored rectangle is a null QRect, which is invalid, so the panel
    // keeps its default geometry until layOut places it.
    if (m_userPanelPlace.isValid())
        m_userPanel->setGeometry(m_userPanelPlace);
    m_userPanel->start();
}

void TopBand::setMaximised(bool maximised)
{
    m_restore->setVisible(maximised);
    m_maximise->setVisible(!maximised);
}

void TopBand::paint(QPainter& painter, int width, int height) const
{
    // A picture that failed to load is skipped. Otherwise it is stretched to width × height.
    if (!m_picture.isNull())
        painter.drawImage(QRect(0, 0, width, height), m_picture);
}

} // namespace shell

#pragma once

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>

namespace platform {
class Clock;
class ClockTimer;
class DesktopOpener;
} // namespace platform
namespace session {
class SharedUser;
}
namespace widgets {
class CMyCursorStatic;
class CTraButton;
} // namespace widgets

namespace shell {

class HeadImage;
class PageViews;

// The user panel in the main window's top band: the phone number, the coin balance beside the
// gold coin, the VIP badge and a refresh button. Pages keep it up to date (SetCoins,
// RefreshUserInfo, SetTopData); a click on the phone number or the coins goes to the user
// centre or the gold exchange, the badge and the refresh button ask the page on screen. Two
// hours after it started it asks the catalogue page to credit the online-time bonus, once. It
// keeps the user's head image and opens the user's rights.
class CUserManagerMy : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kOnlineBonusMs = 2 * 60 * 60 * 1000;

    struct Needs
    {
        session::SharedUser* user = nullptr;
        PageViews* pages = nullptr; // the page browsers
        std::function<int()> currentPage; // the page the user sees
        platform::DesktopOpener* desktop = nullptr;
        platform::Clock* clock = nullptr;
        QString dataDir; // the head image and its marker
        QString exeDir; // the shipped gold-coin picture
        double scale = 1.0;
        std::function<void(int page)> pressPageButton; // as a click on the top band's page button
    };

    CUserManagerMy(Needs needs, QWidget* parent);
    ~CUserManagerMy() override;

    // Shows the start state and starts the head image and the two-hour timer.
    void start();

    // The coin text as the balance ("" stays "" here; the start shows "0").
    void SetCoins(const QString& coins);
    // The user-info JSON of a page: head image address, coins, VIP level, classes.
    void RefreshUserInfo(const QString& json);
    // {"VipLevel": n, "Score": n}: the badge of that level and the score as the balance shown.
    void SetLevelAndScore(const QString& json);
    // Opens every link of the user's rights of that name (an empty link: the support site's
    // page 15) in the default browser.
    void OpenUserRight(const QString& name);

    // The refresh button: asks the page on screen for a new balance when it can give one.
    void refresh();
    // The VIP badge: the page on screen shows what VIP brings.
    void vipClicked();

    QString phoneText() const;
    QString coinsText() const;
    // The picture of the badge: 187 to 190, or 0 while it has none.
    int badgePicture() const { return m_badgePicture; }
    HeadImage& headImage() { return *m_headImage; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int px(int pixels) const;
    // From the user's level text: "0" to "3" show 187 to 190; any other text keeps the badge.
    void showBadgeOfLevelText();
    void showBadge(int picture);

    Needs m_needs;
    QImage m_background;
    QImage m_gold;
    widgets::CMyCursorStatic* m_phone;
    widgets::CMyCursorStatic* m_coins;
    widgets::CTraButton* m_badge;
    widgets::CTraButton* m_refresh;
    int m_badgePicture = 0;
    std::unique_ptr<HeadImage> m_headImage;
    std::unique_ptr<platform::ClockTimer> m_bonusTimer;
};

} // namespace shell

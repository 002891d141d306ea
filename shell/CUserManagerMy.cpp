/*
 * Builds the user panel from two clickable texts, a badge button and a refresh button, with every
 * size given in unscaled pixels that px scales. start takes one copy of the shared user, shows it,
 * starts the head image fetch and arms the one-shot bonus timer. SetCoins and RefreshUserInfo
 * write the shared user and then the coins label. SetLevelAndScore changes only the badge and the
 * label. Clicks are passed on either to the top band's page buttons or to scripts in the page on
 * screen.
 */
#include "shell/CUserManagerMy.h"

#include "browser/PageCalls.h"
#include "platform/Clock.h"
#include "platform/DesktopOpener.h"
#include "platform/ServiceConfig.h"
#include "platform/Trace.h"
#include "platform/gui/DpiScale.h"
#include "session/ReadResult.h"
#include "session/SharedUser.h"
#include "shell/HeadImage.h"
#include "shell/PageNavigation.h"
#include "shell/PageViews.h"
#include "shell/UserPanelTexts.h"
#include "widgets/CMyCursorStatic.h"
#include "widgets/CTraButton.h"
#include "widgets/LoadPngImage.h"
#include "widgets/SkinFont.h"

#include <QDir>
#include <QKeyEvent>
#include <QPainter>
#include <QUrl>

namespace shell {

namespace {

constexpr int kBackgroundPicture = 149;
constexpr int kRefreshStrip = 147;
constexpr int kWidth = 180;
constexpr int kHeight = 30;
const QColor kPhoneColour(250, 250, 250);
const QColor kCoinsColour(250, 237, 0);

// The badge of a VIP level: 0 to 3 show 187 to 190.
int badgeOfLevel(int level)
{
    // Any level outside 0 to 3 gives 0, which showBadge takes as "keep the current picture". For
    // example, level 2 gives 187 + 2 = 189.
    return level >= 0 && level <= 3 ? 187 + level : 0;
}

} // namespace

CUserManagerMy::CUserManagerMy(Needs needs, QWidget* parent)
    : QWidget(parent)
    , m_needs(std::move(needs))
    , m_phone(new widgets::CMyCursorStatic(this))
    , m_coins(new widgets::CMyCursorStatic(this))
    , m_badge(new widgets::CTraButton(this))
    , m_refresh(new widgets::CTraButton(this))
    , m_headImage(std::make_unique<HeadImage>(m_needs.dataDir))
{
    setObjectName(QStringLiteral("userPanel"));
    // The coins label and the refresh button are placed from width(), so the widget must be
    // resized before they are positioned.
    resize(px(kWidth), px(kHeight));
    widgets::LoadPngImage(m_background, kBackgroundPicture);
    m_gold.load(QDir(m_needs.exeDir).filePath(QStringLiteral("AppIcon/账户/gold.png")));

    const QFont font = widgets::SkinFont::withCellHeight(px(15));
    m_phone->setObjectName(QStringLiteral("userPhone"));
    m_phone->setFont(font);
    m_phone->setColour(kPhoneColour);
    m_phone->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_phone->setGeometry(px(4), px(10), px(80), px(18));
    m_phone->setToolTip(QStringLiteral("当天在线累计时间超过2小时可免费送积分!"));
    m_coins->setObjectName(QStringLiteral("userCoins"));
    m_coins->setFont(font);
    m_coins->setColour(kCoinsColour);
    m_coins->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_coins->setGeometry(width() - px(56), px(10), px(40), px(18));

    m_badge->setObjectName(QStringLiteral("vipBadge"));
    m_badge->setAccessibleName(QStringLiteral("VIP"));
    m_badge->setGeometry(px(86), px(14), px(21), px(12));
    m_badge->hide();
    m_refresh->setObjectName(QStringLiteral("refreshCoins"));
    m_refresh->setAccessibleName(QStringLiteral("刷新"));
    m_refresh->LoadStateImages(kRefreshStrip, 11);
    m_refresh->setGeometry(width() - px(14), px(13), px(11), px(11));
    m_refresh->setToolTip(QStringLiteral("点击可刷新积分"));

    connect(m_phone, &widgets::CMyCursorStatic::clicked, this, [this] { m_needs.pressPageButton(4); });
    connect(m_coins, &widgets::CMyCursorStatic::clicked, this, [this] { m_needs.pressPageButton(5); });
    connect(m_badge, &QAbstractButton::clicked, this, &CUserManagerMy::vipClicked);
    connect(m_refresh, &QAbstractButton::clicked, this, &CUserManagerMy::refresh);
}

CUserManagerMy::~CUserManagerMy() = default;

int CUserManagerMy::px(int pixels) const
{
    return platform::DpiScale::scaled(pixels, m_needs.scale);
}

void CUserManagerMy::start()
{
    showBadgeOfLevelText();
    session::CurrentUser user;
    // The "0" default is written back into the shared user, and the copy is taken in the same
    // modify call, so the labels and the shared state agree.
    m_needs.user->modify([&](session::CurrentUser& current) {
        if (current.coins.isEmpty())
            current.coins = QStringLiteral("0");
        user = current;
    });
    m_phone->setText(user.phone);
    m_coins->setText(user.coins);
    // Nothing on screen waits for the head image: it is fetched while the shell goes on.
    m_headImage->start(user.headImageUrl);
    // The timer handle lives in m_bonusTimer, and the callback clears it once it has asked page 1
    // for the bonus.
    m_bonusTimer = m_needs.clock->once(kOnlineBonusMs, [this] {
        platform::Trace::event(QStringLiteral("online-bonus"));
        m_needs.pages->runInPage(1, browser::PageCalls::call(QStringLiteral("AddScoreByOnline")));
        m_bonusTimer.reset();
    });
    show();
}

QString CUserManagerMy::phoneText() const
{
    return m_phone->text();
}

QString CUserManagerMy::coinsText() const
{
    return m_coins->text();
}

void CUserManagerMy::showBadge(int picture)
{
    // The button is shown even for picture 0. A 0 leaves both the loaded images and m_badgePicture
    // as they were, so a first call with 0 shows a button that has no picture set.
    m_badge->show();
    if (picture == 0)
        return;
    m_badge->LoadStateImages(picture, 21, 12);
    m_badgePicture = picture;
    m_badge->update();
}

void CUserManagerMy::showBadgeOfLevelText()
{
    const QString level = m_needs.user->get().vipLevel;
    // Only these exact texts count. "2" gives 189, while "02", " 1" or "5" give 0 and keep the
    // badge.
    static const QStringList known { QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                                     QStringLiteral("3") };
    showBadge(known.contains(level) ? badgeOfLevel(level.toInt()) : 0);
}

void CUserManagerMy::SetCoins(const QString& coins)
{
    m_needs.user->modify([&](session::CurrentUser& user) { user.coins = coins; });
    m_coins->setText(coins);
    platform::Trace::event(QStringLiteral("user-coins"), coins);
}

void CUserManagerMy::RefreshUserInfo(const QString& json)
{
    // A bad member is only traced. The badge and the coins are then read back from the shared user
    // whatever the read stored, and a text that is not JSON is not treated differently.
    if (UserPanelTexts::readUserInfo(json.toUtf8(), *m_needs.user) == session::ReadResult::BadMember)
        platform::Trace::event(QStringLiteral("user-info-bad-member"));
    showBadgeOfLevelText();
    m_coins->setText(m_needs.user->get().coins);
    platform::Trace::event(QStringLiteral("user-info"), m_coins->text());
}

void CUserManagerMy::SetLevelAndScore(const QString& json)
{
    int level = 0;
    int score = 0;
    const session::ReadResult result = UserPanelTexts::readTopData(json.toUtf8(), &level, &score);
    // When the read fails, the badge and the label stay unchanged.
    if (result == session::ReadResult::NotJson)
        return;
    if (result == session::ReadResult::BadMember) {
        platform::Trace::event(QStringLiteral("user-info-bad-member"), QStringLiteral("top-data"));
        return;
    }
    // Levels 1 to 3 pick their own badge. Any other level, 0 included, shows 187, which is the
    // same picture as level 0; for example, level 5 gives 187.
    showBadge(level >= 1 && level <= 3 ? badgeOfLevel(level) : 187);
    // The score is shown as the balance; the user's coins stay as they are.
    m_coins->setText(QString::number(score));
    // The picture traced here is never 0, because showBadge was just handed a value from 187 to
    // 190.
    platform::Trace::event(QStringLiteral("top-data"), QStringLiteral("%1 %2").arg(m_badgePicture).arg(score));
}

void CUserManagerMy::OpenUserRight(const QString& name)
{
    const session::CurrentUser user = m_needs.user->get();
    // Every right with a matching name opens its link, and no match opens nothing.
    for (const session::UserRight& right : user.userRights) {
        if (right.name != name)
            continue;
        // The absolute path "/page/15" replaces whatever path the support site's address has.
        const QUrl link = right.linkUrl.isEmpty()
            ? QUrl(platform::ServiceConfig::supportSite()).resolved(QUrl(QStringLiteral("/page/15")))
            : QUrl(right.linkUrl);
        m_needs.desktop->openWebAddress(link);
    }
}

void CUserManagerMy::refresh()
{
    const int page = m_needs.currentPage();
    // Nothing changes unless the current page is a real page and that page confirms the refresh
    // function exists.
    if (!PageNavigation::isPage(page))
        return;
    if (!m_needs.pages->askPage(
            page, browser::PageCalls::existsTest(QStringLiteral("pmw"), QStringLiteral("pmw.ImgBtnRefresh_Click"))))
        return;
    m_coins->setText(QStringLiteral("..."));
    // repaint, rather than update, paints "..." at once, before the page call runs.
    m_coins->repaint();
    m_needs.pages->runInPage(page, QStringLiteral("pmw.ImgBtnRefresh_Click()"));
}

void CUserManagerMy::vipClicked()
{
    m_needs.pages->runInPage(m_needs.currentPage(), QStringLiteral("pmw.ImgBtnVip_Click()"));
}

void CUserManagerMy::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // An image that failed to load is skipped rather than drawn.
    if (!m_background.isNull())
        painter.drawImage(rect(), m_background);
    if (!m_gold.isNull())
        painter.drawImage(QRect(width() - px(70), px(15), px(12), px(14)), m_gold);
}

void CUserManagerMy::keyPressEvent(QKeyEvent* event)
{
    // Accepting these keys stops them from reaching the parent widget.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace shell

// The user panel: the start state, the pages' updates of coins and level, the refresh and VIP
// buttons, the two-hour bonus on the clock, the user's rights, and the head image kept once per
// address.
#include "platform/ProfileFile.h"
#include "platform/ServiceConfig.h"
#include "session/SharedUser.h"
#include "shell/CUserManagerMy.h"
#include "shell/HeadImage.h"
#include "tests/shell/FakeViews.h"
#include "tests/support/FakeClock.h"
#include "tests/support/InProcessDevService.h"
#include "tests/support/RecordingDesktop.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using shell::CUserManagerMy;

// Each test builds its panel through start(), and the fakes are members so the assertions can read
// what the panel did to them. m_panel is declared last, so it is destroyed first, before its
// parent window and the fakes it points to.
class UserPanel : public ::testing::Test
{
protected:
    // Starts the panel for a user; the head image address is short, so nothing is fetched.
    CUserManagerMy& start(const QString& coins, const QString& vipLevel)
    {
        session::CurrentUser user;
        user.phone = QStringLiteral("13800000001");
        user.coins = coins;
        user.vipLevel = vipLevel;
        user.headImageUrl = QStringLiteral("abc");
        // Two FAQ rights with different links and one right with an empty link; the rights test
        // expects both FAQ links opened, in list order.
        user.userRights = { { QStringLiteral("FAQ"), 1, QStringLiteral("https://help.test/faq") },
                            { QStringLiteral("ResetPassword"), 1, QString() },
                            { QStringLiteral("FAQ"), 1, QStringLiteral("https://help.test/faq?part=2") } };
        // The shared user is filled before the panel is built, so start() shows this phone,
        // balance and level.
        m_user.set(user);
        // The page provider reads m_current when it is called, so a test may change the page on
        // screen after start(); both folders are the temporary one.
        m_panel = std::make_unique<CUserManagerMy>(
            CUserManagerMy::Needs { &m_user, &m_views, [this] { return m_current; }, &m_desktop, &m_clock,
                                    m_data.path(), m_data.path(), 1.0, [this](int page) { m_pressed.append(page); } },
            &m_window);
        m_panel->start();
        // The panel is handed back only after the head-image work has finished within the 5000
        // given to wait(), so no test runs alongside it.
        EXPECT_TRUE(m_panel->headImage().wait(5000));
        return *m_panel;
    }

    QTemporaryDir m_data;
    QWidget m_window;
    session::SharedUser m_user;
    shelltest::FakeViews m_views;
    // The page on screen: scripts for it are recorded as "3:", while pageAnswers counts from zero,
    // so page 3 is pageAnswers[2].
    int m_current = 3;
    testsupport::RecordingDesktop m_desktop;
    testsupport::FakeClock m_clock;
    QList<int> m_pressed;
    std::unique_ptr<CUserManagerMy> m_panel;
};

TEST_F(UserPanel, AnEmptyBalanceStartsAtZero)
{
    CUserManagerMy& panel = start(QString(), QStringLiteral("1"));
    EXPECT_EQ(panel.phoneText(), QStringLiteral("13800000001"));
    // An empty balance becomes "0" both on the label and in the shared user.
    EXPECT_EQ(panel.coinsText(), QStringLiteral("0"));
    EXPECT_EQ(m_user.get().coins, QStringLiteral("0"));
    // The badge pictures these tests expect: level 1 gives 188, 2 gives 189, 3 gives 190, and any
    // other level read from page data gives 187.
    EXPECT_EQ(panel.badgePicture(), 188);
}

TEST_F(UserPanel, TheBadgeFollowsTheLevelTextAndTheTopData)
{
    // At start, level 4 leaves the badge at 0, while the same level through SetLevelAndScore gives
    // 187; level "0" at start gives 187 in the next test.
    CUserManagerMy& panel = start(QStringLiteral("1280"), QStringLiteral("4"));
    EXPECT_EQ(panel.badgePicture(), 0) << "level 4 keeps the badge as it was";
    panel.SetLevelAndScore(QStringLiteral(R"({"VipLevel":4,"Score":77})"));
    EXPECT_EQ(panel.badgePicture(), 187) << "any level but 1 to 3 shows 187";
    EXPECT_EQ(panel.coinsText(), QStringLiteral("77"));
    EXPECT_EQ(m_user.get().coins, QStringLiteral("1280")) << "the score is only shown";
    panel.SetLevelAndScore(QStringLiteral(R"({"VipLevel":3,"Score":5})"));
    EXPECT_EQ(panel.badgePicture(), 190);
    // Not JSON, or a member of the wrong type: nothing changes.
    panel.SetLevelAndScore(QStringLiteral("{"));
    // A VipLevel given as a string rejects the whole update: the valid Score 9 is not shown
    // either.
    panel.SetLevelAndScore(QStringLiteral(R"({"VipLevel":"2","Score":9})"));
    EXPECT_EQ(panel.badgePicture(), 190);
    EXPECT_EQ(panel.coinsText(), QStringLiteral("5"));
}

TEST_F(UserPanel, UserInfoFromAPageUpdatesWhatItCanRead)
{
    CUserManagerMy& panel = start(QStringLiteral("10"), QStringLiteral("0"));
    EXPECT_EQ(panel.badgePicture(), 187);
    // The payload nests under userInfo.Data; ClassInfo entries with HasJoined set become the
    // user's joined classes, and class 3 is checked.
    panel.RefreshUserInfo(QStringLiteral(
        R"({"userInfo":{"Data":{"HeadImageUrl":"https://img.test/h.png","Coins":"55","IsVip":true,"VipLevel":2,)"
        R"("ClassInfo":[{"ClassId":3,"HasJoined":true},{"ClassId":9,"HasJoined":true}]}}})"));
    session::CurrentUser user = m_user.get();
    EXPECT_EQ(user.coins, QStringLiteral("55"));
    EXPECT_EQ(user.vipLevel, QStringLiteral("2"));
    EXPECT_EQ(user.headImageUrl, QStringLiteral("https://img.test/h.png"));
    EXPECT_TRUE(user.hasJoined(3));
    EXPECT_EQ(panel.coinsText(), QStringLiteral("55"));
    EXPECT_EQ(panel.badgePicture(), 189);

    // A member of the wrong type is left out and the program goes on; the others count.
    panel.RefreshUserInfo(QStringLiteral(R"({"userInfo":{"Data":{"Coins":["x"],"VipLevel":3,"IsVip":"yes"}}})"));
    // The Coins array is dropped but VipLevel 3 still applies, so the badge moves from 189 to 190
    // while the balance stays "55".
    EXPECT_EQ(m_user.get().coins, QStringLiteral("55"));
    EXPECT_EQ(panel.badgePicture(), 190);
    panel.RefreshUserInfo(QStringLiteral(R"({"userInfo":"none"})"));
    EXPECT_EQ(m_user.get().coins, QStringLiteral("55"));

    // Not JSON: the badge and the balance are shown again from what the user has.
    panel.SetCoins(QStringLiteral("..."));
    // The shared user is changed without the panel; the label then shows "60" rather than the
    // "..." it last held.
    m_user.modify([](session::CurrentUser& u) { u.coins = QStringLiteral("60"); });
    panel.RefreshUserInfo(QStringLiteral("not json"));
    EXPECT_EQ(panel.coinsText(), QStringLiteral("60"));
}

TEST_F(UserPanel, RefreshAsksThePageOnScreenFirst)
{
    CUserManagerMy& panel = start(QStringLiteral("10"), QStringLiteral("1"));
    m_views.pageAnswers[2] = false; // page 3 has no refresh of its own
    panel.refresh();
    // With the page answering false, the panel asks once, runs no script and leaves the balance as
    // it was.
    EXPECT_EQ(m_views.questions.size(), 1);
    EXPECT_TRUE(m_views.scripts.isEmpty());
    EXPECT_EQ(panel.coinsText(), QStringLiteral("10"));

    m_views.pageAnswers[2] = true;
    panel.refresh();
    EXPECT_EQ(panel.coinsText(), QStringLiteral("...")) << "until the page reports the balance";
    // The click goes to the page on screen, page 3, in the form "page:call".
    EXPECT_EQ(m_views.scripts, QStringList { QStringLiteral("3:pmw.ImgBtnRefresh_Click()") });
    panel.SetCoins(QStringLiteral("12"));
    EXPECT_EQ(panel.coinsText(), QStringLiteral("12"));
    // SetCoins writes the shared user as well as the label, unlike SetLevelAndScore.
    EXPECT_EQ(m_user.get().coins, QStringLiteral("12"));

    panel.vipClicked();
    EXPECT_EQ(m_views.scripts.last(), QStringLiteral("3:pmw.ImgBtnVip_Click()"));
}

TEST_F(UserPanel, TheOnlineBonusIsAskedForOnceAfterTwoHours)
{
    start(QStringLiteral("10"), QStringLiteral("1"));
    // FakeClock drives the panel's time. One millisecond short of the period nothing runs; the
    // last millisecond sends the request to page 1, although page 3 is on screen.
    m_clock.advance(CUserManagerMy::kOnlineBonusMs - 1);
    EXPECT_TRUE(m_views.scripts.isEmpty());
    m_clock.advance(1);
    EXPECT_EQ(m_views.scripts, QStringList { QStringLiteral("1:AddScoreByOnline()") });
    // Three more periods add no script: the bonus is asked for once per panel.
    m_clock.advance(CUserManagerMy::kOnlineBonusMs * 3);
    EXPECT_EQ(m_views.scripts.size(), 1);
}

TEST_F(UserPanel, RightsOpenEveryMatchingLinkAndAnEmptyOneTheSupportPage)
{
    CUserManagerMy& panel = start(QStringLiteral("10"), QStringLiteral("1"));
    panel.OpenUserRight(QStringLiteral("FAQ"));
    panel.OpenUserRight(QStringLiteral("ResetPassword"));
    panel.OpenUserRight(QStringLiteral("Unknown"));
    EXPECT_EQ(m_desktop.calls(),
              (QStringList { QStringLiteral("openUrl https://help.test/faq"),
                             QStringLiteral("openUrl https://help.test/faq?part=2"),
                             QStringLiteral("openUrl ")
                                 + QUrl(platform::ServiceConfig::supportSite())
                                       .resolved(QUrl(QStringLiteral("/page/15")))
                                       .toString() }));
}

// The panel drawn at both display scales over the window's band: phone and balance fit, and the
// picture is kept in build/screenshots to be looked at.
TEST_F(UserPanel, TextsFitAtBothScales)
{
    // Both scales run in one test over the same fixture, each with its own panel on the stack,
    // which is gone before the next pass.
    for (double scale : { 1.0, 1.25 }) {
        SCOPED_TRACE(scale);
        session::CurrentUser user;
        user.phone = QStringLiteral("13800000001");
        user.coins = QStringLiteral("1280");
        user.vipLevel = QStringLiteral("3");
        m_user.set(user);
        // Built directly rather than through start(): the page provider always returns 1, and the
        // second folder is the build's apps folder.
        CUserManagerMy panel(CUserManagerMy::Needs { &m_user, &m_views, [] { return 1; }, &m_desktop, &m_clock,
                                                     m_data.path(), QStringLiteral(KAVREN_BINARY_DIR "/apps"), scale,
                                                     [](int) {} },
                             &m_window);
        panel.start();
        for (const char* name : { "userPhone", "userCoins" }) {
            const auto* label = panel.findChild<QLabel*>(QString::fromLatin1(name));
            // ASSERT_NE leaves the whole test when a label is missing, so the other scale is not
            // drawn.
            ASSERT_NE(label, nullptr) << name;
            // A label fits when its text's advance fits its width and one line's height fits its
            // height.
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width()) << name;
            EXPECT_LE(label->fontMetrics().height(), label->height()) << name;
        }
        const QString shots = QStringLiteral(KAVREN_BINARY_DIR "/screenshots");
        QDir().mkpath(shots);
        // arg() on the double gives "user-panel-1.png" and "user-panel-1.25.png", so the two
        // scales do not overwrite each other.
        EXPECT_TRUE(panel.grab().save(shots + QStringLiteral("/user-panel-%1.png").arg(scale)));
    }
}

// The head image against the dev service, which serves the demo users' pictures.
class HeadImages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test gets a new service and a new temporary folder, so nothing stored by one test
        // is seen by another.
        m_service = testsupport::startInProcessDevService();
        ASSERT_NE(m_service, nullptr);
    }
    QString address(const char* path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_service->httpPort()).arg(QLatin1String(path));
    }
    void fetch(const QString& url)
    {
        // Each fetch uses a fresh HeadImage on the same folder, so only what it wrote to disk
        // carries over to the next fetch and to stored().
        shell::HeadImage image(m_data.path());
        image.download().limits
            = { std::chrono::milliseconds(1000), std::chrono::milliseconds(1000), std::chrono::milliseconds(1000) };
        image.run(url);
    }
    QString stored() const { return shell::HeadImage(m_data.path()).storedAddress(); }
    bool imageThere() const { return QFileInfo::exists(shell::HeadImage(m_data.path()).imagePath()); }

    QTemporaryDir m_data;
    std::unique_ptr<devservice::DevService> m_service;
};

TEST_F(HeadImages, AreFetchedOncePerAddress)
{
    EXPECT_EQ(stored(), QStringLiteral("111"));
    fetch(address("/images/head-1.png"));
    EXPECT_TRUE(imageThere());
    EXPECT_EQ(stored(), address("/images/head-1.png"));

    // The next start with the same address downloads nothing.
    QFile::remove(shell::HeadImage(m_data.path()).imagePath());
    // The image was removed by hand, so its staying absent shows that the same address was not
    // downloaded again.
    fetch(address("/images/head-1.png"));
    EXPECT_FALSE(imageThere());
    // Another address is fetched.
    fetch(address("/images/head-2.png"));
    EXPECT_TRUE(imageThere());
}

TEST_F(HeadImages, ShortAndNonWebAddressesAreNotedAndNothingIsFetched)
{
    // A three-letter address, a file: address and a javascript: address; each is stored as given,
    // though no image is written.
    for (const char* url : { "abc", "file:///etc/passwd", "javascript:alert(1)" }) {
        fetch(QString::fromLatin1(url));
        EXPECT_FALSE(imageThere()) << url;
        EXPECT_EQ(stored(), QString::fromLatin1(url));
    }
}

TEST_F(HeadImages, AFailedDownloadIsNotedSoItIsNotTriedAgain)
{
    fetch(address("/images/none.png")); // refused by the service: 404
    EXPECT_FALSE(imageThere());
    EXPECT_EQ(stored(), address("/images/none.png"));
}

} // namespace

// The news popups: pushed, login and page messages, paging, the last shown id per account,
// hover colours on the clock, links, and the notice for a malformed push.
#include "account/UserSettings.h"
#include "platform/ProfileFile.h"
#include "platform/gui/Prompts.h"
#include "shell/CDialogMiniNews.h"
#include "shell/NewsPopups.h"
#include "shell/NoticeQueue.h"
#include "tests/support/FakeClock.h"
#include "tests/support/RecordingDesktop.h"
#include "widgets/CNoticeDialogModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using shell::CDialogMiniNews;

// The account key under which the last shown message id is stored in the settings file.
const QString kPhone = QStringLiteral("13800000001");

// A message list as JSON text, ids in the given order; titles "m<id>".
QByteArray messageArray(std::initializer_list<int> ids)
{
    QStringList items;
    for (int id : ids)
        items.append(
            QStringLiteral(R"({"Id":%1,"Title":"m%1","Content":"c%1","Link":"https://example.test/%1","TypeName":""})")
                .arg(id));
    return QStringLiteral("[%1]").arg(items.join(QLatin1Char(','))).toUtf8();
}

QByteArray push(const QByteArray& list)
{
    // Wraps a message list as a command of type 4, as the session delivers pushed news.
    return R"({"CommandType":4,"MessageList":)" + list + "}";
}

class News : public ::testing::Test
{
protected:
    News()
        : m_notices(m_noticeDialog)
        , m_popups(shell::NewsPopups::Needs { [] { return kPhone; }, m_data.path(), &m_notices, &m_desktop, &m_clock,
                                              [] { return 1.0; } })
    {
        // Each prompt is recorded as "kind:text" and answered with "ok"; the answerer also records
        // whether a news popup existed at that moment.
        platform::Prompts::setAnswerer([this](const platform::PromptInfo& info) {
            m_prompts.append(info.kind + QLatin1Char(':') + info.lines.join(QString()));
            m_popupDuringPrompt = m_popups.newsPopup() != nullptr;
            return QStringLiteral("ok");
        });
    }
    // Clears the answerer, which captures this, so it never outlives the fixture.
    ~News() override { platform::Prompts::setAnswerer({}); }

    // Reads the stored id afresh from UserInfo.ini each time.
    QString lastShown() const { return account::UserSettings(m_data.path()).pushId(kPhone); }
    void setLastShown(int id) { account::UserSettings(m_data.path()).setPushId(kPhone, QString::number(id)); }
    // The raw settings bytes, or empty if the file is missing; comparing two reads shows whether
    // anything was written.
    QByteArray settingsFile() const
    {
        QFile file(m_data.filePath(QStringLiteral("UserInfo.ini")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The titles in the order the popup pages through them from the first.
    static QStringList titles(CDialogMiniNews& popup)
    {
        // Calling showNext once per message brings the popup round to its first message again.
        QStringList seen;
        for (int i = 0; i < popup.messageCount(); ++i) {
            seen.append(popup.titleText());
            popup.showNext();
        }
        return seen;
    }

    QTemporaryDir m_data;
    testsupport::FakeClock m_clock;
    testsupport::RecordingDesktop m_desktop;
    widgets::CNoticeDialogModel m_noticeDialog;
    shell::NoticeQueue m_notices;
    shell::NewsPopups m_popups;
    QStringList m_prompts;
    bool m_popupDuringPrompt = false;
};

TEST_F(News, APushPagesRoundInBothDirectionsAndRemembersItsFirstMessage)
{
    m_popups.showPushed(push(messageArray({ 11, 12, 13 })));
    CDialogMiniNews* popup = m_popups.newsPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->counterText(), QStringLiteral("1/3"));
    EXPECT_EQ(popup->titleText(), QStringLiteral("m11"));
    EXPECT_EQ(popup->bodyText(), QStringLiteral("c11"));
    EXPECT_EQ(popup->headerText(), QStringLiteral("Kavren快报")) << "an empty type name";
    // Three steps forward through three messages return to 1/3.
    for (int i = 0; i < 3; ++i)
        popup->showNext();
    EXPECT_EQ(popup->counterText(), QStringLiteral("1/3")) << "the last is followed by the first";
    popup->showPrevious();
    EXPECT_EQ(popup->counterText(), QStringLiteral("3/3")) << "the first is preceded by the last";
    EXPECT_EQ(popup->titleText(), QStringLiteral("m13"));
    // The stored id is that of the first message, 11.
    EXPECT_EQ(lastShown(), QStringLiteral("11"));

    // A later push replaces the popup, whatever its id.
    m_popups.showPushed(push(messageArray({ 4 })));
    ASSERT_NE(m_popups.newsPopup(), nullptr);
    EXPECT_EQ(m_popups.newsPopup()->counterText(), QStringLiteral("1/1"));
    // 4 is below 11 and is still stored.
    EXPECT_EQ(lastShown(), QStringLiteral("4")) << "written without comparison";
    // A single message pages onto itself both ways.
    m_popups.newsPopup()->showNext();
    EXPECT_EQ(m_popups.newsPopup()->counterText(), QStringLiteral("1/1"));
    m_popups.newsPopup()->showPrevious();
    EXPECT_EQ(m_popups.newsPopup()->titleText(), QStringLiteral("m4"));
}

TEST_F(News, AnEmptyPushClosesTheOldPopupAndWritesNothing)
{
    m_popups.showPushed(push(messageArray({ 5 })));
    ASSERT_NE(m_popups.newsPopup(), nullptr);
    const QByteArray before = settingsFile();
    // An empty list closes the open popup, and text that is not JSON leaves none.
    m_popups.showPushed(push("[]"));
    EXPECT_EQ(m_popups.newsPopup(), nullptr);
    m_popups.showPushed("not json");
    EXPECT_EQ(m_popups.newsPopup(), nullptr);
    EXPECT_EQ(settingsFile(), before);
    EXPECT_TRUE(m_prompts.isEmpty()) << "malformed JSON shows nothing";
}

TEST_F(News, AMalformedPushShowsTheNoticeThenTheMessagesBeforeIt)
{
    // The second message's Id is a string, so reading stops there and only "first" is shown.
    m_popups.showPushed(push(R"([{"Id":1,"Title":"first"},{"Id":"2","Title":"second"},{"Id":3}])"));
    EXPECT_EQ(m_prompts,
              QStringList { QStringLiteral("CNoticeDialogModel:解析推送数据失败，请检查网络连接是否正常.") });
    // The notice is shown while no popup exists; the popup opens only after it.
    EXPECT_FALSE(m_popupDuringPrompt) << "the notice comes first";
    ASSERT_NE(m_popups.newsPopup(), nullptr);
    EXPECT_EQ(m_popups.newsPopup()->counterText(), QStringLiteral("1/1"));
    EXPECT_EQ(m_popups.newsPopup()->titleText(), QStringLiteral("first"));
    EXPECT_EQ(lastShown(), QStringLiteral("1"));
}

// One login case: the id stored beforehand, the login reply, the titles shown in order, and the id
// stored afterwards.
struct LoginCase
{
    const char* name;
    int stored; // 0: nothing stored
    QByteArray userInfo;
    QStringList titles; // shown, in order; empty: no popup
    QString storedAfter;
};

// Prints only the case name, so gtest does not dump the row's bytes.
void PrintTo(const LoginCase& c, std::ostream* os)
{
    *os << c.name;
}

class LoginNews : public News, public ::testing::WithParamInterface<LoginCase>
{
};

TEST_P(LoginNews, ShowOnlyWhenTheNewestIsNewerNewestFirst)
{
    const LoginCase& c = GetParam();
    // A stored value of 0 means nothing is stored beforehand.
    if (c.stored)
        setLastShown(c.stored);
    m_popups.showLogin(c.userInfo);
    if (c.titles.isEmpty()) {
        EXPECT_EQ(m_popups.newsPopup(), nullptr);
    } else {
        ASSERT_NE(m_popups.newsPopup(), nullptr);
        EXPECT_EQ(titles(*m_popups.newsPopup()), c.titles);
    }
    // Even when no popup shows, the stored id is read back and compared.
    EXPECT_EQ(lastShown(), c.storedAfter);
    EXPECT_TRUE(m_prompts.isEmpty());
}

// For example, with 9 stored and ids 3, 12, 9, the newest is 12, which is above 9; the list then
// shows newest first (m12, m9, m3) and 12 is stored. A type fault stops reading without a notice,
// and a reply with no list reads back as "0".
const LoginCase kLoginCases[] = {
    { "newestEqualsTheStoredId", 9, R"({"msgList":)" + messageArray({ 3, 9 }) + "}", {}, QStringLiteral("9") },
    { "newerThanTheStoredId",
      9,
      R"({"msgList":)" + messageArray({ 3, 12, 9 }) + "}",
      { QStringLiteral("m12"), QStringLiteral("m9"), QStringLiteral("m3") },
      QStringLiteral("12") },
    { "nothingStoredYet",
      0,
      R"({"msgList":)" + messageArray({ 1 }) + "}",
      { QStringLiteral("m1") },
      QStringLiteral("1") },
    // A message of the wrong type: what was read before it still shows; the program goes on.
    { "aTypeFault",
      0,
      R"({"msgList":[{"Id":5,"Title":"m5"},{"Id":6,"Title":["x"]},{"Id":7}]})",
      { QStringLiteral("m5") },
      QStringLiteral("5") },
    { "noList", 0, R"({"userInfo":{}})", {}, QStringLiteral("0") },
};
INSTANTIATE_TEST_SUITE_P(Cases, LoginNews, ::testing::ValuesIn(kLoginCases),
                         [](const ::testing::TestParamInfo<LoginCase>& row) { return std::string(row.param.name); });

TEST_F(News, PageMessagesCollectInTheOpenScriptPopupAndStartAnewOnceItWasClosed)
{
    // Page messages arrive as Base64 of a JSON array.
    m_popups.showScript(QString::fromLatin1(messageArray({ 1, 2 }).toBase64()));
    CDialogMiniNews* popup = m_popups.scriptPopup();
    ASSERT_NE(popup, nullptr);
    popup->showNext();
    EXPECT_EQ(popup->counterText(), QStringLiteral("2/2"));

    // The open script popup takes the new messages: the counter grows to 2/4 while m2 stays on
    // screen, and 7, the newest of the new ids, is stored.
    m_popups.showScript(QString::fromLatin1(messageArray({ 7, 3 }).toBase64()));
    EXPECT_EQ(m_popups.scriptPopup(), popup) << "the open popup takes them";
    EXPECT_EQ(popup->counterText(), QStringLiteral("2/4"));
    EXPECT_EQ(popup->titleText(), QStringLiteral("m2")) << "the message on screen stays";
    EXPECT_EQ(lastShown(), QStringLiteral("7")) << "the newest of the new messages";

    // The script popup and a pushed one are open together.
    m_popups.showPushed(push(messageArray({ 20 })));
    EXPECT_TRUE(popup->isVisible());
    EXPECT_TRUE(m_popups.newsPopup()->isVisible());

    popup->close();
    EXPECT_FALSE(popup->isOpen());
    // Once the script popup is closed, new page messages start a fresh popup holding only
    // themselves.
    m_popups.showScript(QString::fromLatin1(messageArray({ 8 }).toBase64()));
    ASSERT_NE(m_popups.scriptPopup(), nullptr);
    EXPECT_EQ(m_popups.scriptPopup()->counterText(), QStringLiteral("1/1"));

    // Text that is not Base64 of a JSON array changes nothing.
    for (const char* bad : { "%%%", "e30=" /* {} */, "" }) {
        // Input that is not Base64 of a JSON array, including an empty string, leaves the popup as
        // it was.
        m_popups.showScript(QString::fromLatin1(bad));
        EXPECT_EQ(m_popups.scriptPopup()->counterText(), QStringLiteral("1/1")) << bad;
    }
}

TEST_F(News, TheTextTurnsBlueWhileThePointerIsOverItOnTheClock)
{
    QPoint pointer(-1000, -1000);
    // The pointer position is supplied by the lambda, so the test moves the pointer without a
    // mouse.
    CDialogMiniNews popup({ { 1, QStringLiteral("t"), QStringLiteral("body"), QString() } }, m_desktop, m_clock, 1.0,
                          [&pointer] { return pointer; });
    popup.open();
    const QColor normal(50, 50, 50);
    EXPECT_EQ(popup.bodyColour(), normal);
    QWidget* body = popup.findChild<QWidget*>(QStringLiteral("newsBody"));
    ASSERT_NE(body, nullptr);
    pointer = body->mapToGlobal(body->rect().center());
    EXPECT_EQ(popup.bodyColour(), normal) << "only the clock's tick looks at the pointer";
    // The colour changes only on a clock tick of kHoverMs, which compares the pointer with the
    // body's rectangle.
    m_clock.advance(CDialogMiniNews::kHoverMs);
    EXPECT_EQ(popup.bodyColour(), QColor(70, 130, 225));
    pointer = QPoint(-1000, -1000);
    m_clock.advance(CDialogMiniNews::kHoverMs);
    EXPECT_EQ(popup.bodyColour(), normal);
}

TEST_F(News, LinksOpenInTheBrowserOnlyWhenTheyAreWebAddresses)
{
    // Only the first message's link is a web address; the other two use other schemes.
    CDialogMiniNews popup({ { 1, QStringLiteral("a"), {}, QStringLiteral("https://example.test/a") },
                            { 2, QStringLiteral("b"), {}, QStringLiteral("file:///etc/passwd") },
                            { 3, QStringLiteral("c"), {}, QStringLiteral("javascript:alert(1)") } },
                          m_desktop, m_clock, 1.0);
    popup.open();
    for (int i = 0; i < 3; ++i) {
        popup.openLink();
        popup.showNext();
    }
    // Only the web address reaches the desktop; the other two links are dropped.
    EXPECT_EQ(m_desktop.calls(), QStringList { QStringLiteral("openUrl https://example.test/a") });
}

TEST_F(News, EnterAndEscDoNothing)
{
    m_popups.showPushed(push(messageArray({ 1, 2 })));
    CDialogMiniNews* popup = m_popups.newsPopup();
    ASSERT_NE(popup, nullptr);
    // Return, Enter and Escape neither close the popup nor page it.
    for (int key : { Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape }) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(popup, &press);
    }
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->counterText(), QStringLiteral("1/2"));
}

// The popup drawn at both display scales with the longest texts the demo sends: every line fits
// its control, and the picture is kept in build/screenshots to be looked at.
TEST_F(News, LongChineseTextsFitAtBothScales)
{
    const session::NewsMessage message { 1,
                                         QStringLiteral("双十二大促备战指南：活动报名一次讲清"),
                                         QStringLiteral("活动报名、库存检查、客服话术，一篇讲清楚。主图自动压缩，"
                                                        "上架更快。周四晚八点，讲师在线答疑。"),
                                         QString(),
                                         0,
                                         QStringLiteral("软件更新") };
    // Each scale builds its own popup, with two messages so the counter shows.
    for (double scale : { 1.0, 1.25 }) {
        SCOPED_TRACE(scale);
        CDialogMiniNews popup({ message, message }, m_desktop, m_clock, scale);
        popup.open();
        for (const char* name : { "newsHeader", "newsTitle", "newsBody", "newsCounter" }) {
            const auto* label = popup.findChild<QLabel*>(QString::fromLatin1(name));
            ASSERT_NE(label, nullptr) << name;
            // The label's alignment and word wrap are combined so that boundingRect wraps the text
            // as the label does, within the label's width and ample height.
            const int flags = int(label->alignment()) | (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
            const QRect needed = label->fontMetrics().boundingRect(QRect(QPoint(), QSize(label->width(), 10000)), flags,
                                                                   label->text());
            EXPECT_LE(needed.width(), label->width()) << name;
            EXPECT_LE(needed.height(), label->height()) << name;
            // Each label must also lie wholly inside the popup.
            EXPECT_TRUE(popup.rect().contains(label->geometry())) << name;
        }
        const QString shots = QStringLiteral(KAVREN_BINARY_DIR "/screenshots");
        QDir().mkpath(shots);
        // The scale fills the file name, giving news-popup-1.png and news-popup-1.25.png.
        EXPECT_TRUE(popup.grab().save(shots + QStringLiteral("/news-popup-%1.png").arg(scale)));
    }
}

TEST(NewsPlacement, BottomRightOfTheWorkAreaAtItsScaledSize)
{
    EXPECT_EQ(CDialogMiniNews::placement(QRect(0, 0, 1400, 860), 1.0), QRect(1084, 646, 316, 214));
    // At 1.25, 316 gives 395 and 214 gives 267 (267.5 cut down). The popup's right edge meets the
    // work area's right edge at x 1500 (100 + 1400), so x is 1500 - 395 = 1105, and y is 860 - 267
    // = 593.
    EXPECT_EQ(CDialogMiniNews::placement(QRect(100, 0, 1400, 860), 1.25), QRect(1105, 593, 395, 267));
}

} // namespace

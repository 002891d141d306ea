// Pushed news and the user panel in the real shell: the dev service pushes over the session,
// the pages call ShowMessage and report the user's level and balance, and the panel's refresh
// asks the page on screen. What the user sees is read from the trace and kept in screenshots.
#include "tests/support/DevServiceProcess.h"
#include "tests/support/ShellTestCase.h"
#include "tests/support/StagedPrograms.h"
#include "tests/support/TraceFile.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

class NewsAndPanelTest : public testsupport::ShellTestCase
{
protected:
    void SetUp() override
    {
        ShellTestCase::SetUp();
        ASSERT_NO_FATAL_FAILURE(startLoggedIn());
    }
    std::string traced(const std::vector<std::string>& texts, std::size_t from)
    {
        return m_staged.trace().waitFor(texts, 20000, from);
    }
};

TEST_F(NewsAndPanelTest, APushPopsUpAndPagesThroughItsMessages)
{
    // The demo user's login message (id 101) popped up at the start: it is newer than nothing.
    EXPECT_FALSE(traced({ "news-popup", "1/1" }, 0).empty());

    std::size_t from = m_session.mark();
    const QByteArray sent = m_session.service().post(
        QStringLiteral("control/session/push"),
        R"({"phone":"13800000001","messages":[{"Title":"双十二大促备战指南","Content":"活动报名、库存检查、客服话术。"},)"
        R"({"Title":"批量上架工具 2.0 上线","TypeName":"软件更新"},{"Title":"本周直播课"}]})");
    ASSERT_TRUE(sent.contains("\"sent\":1")) << sent.constData();
    EXPECT_FALSE(traced({ "news-popup", "1/3 双十二大促备战指南" }, from).empty());
    m_session.screenshot(QStringLiteral("news-pushed"));

    // A malformed push: the notice first, then the message read before the bad one.
    from = m_session.mark();
    m_session.service().post(
        QStringLiteral("control/session/send"),
        R"({"phone":"13800000001","payload":"{\"CommandType\":4,\"MessageList\":[{\"Id\":900,\"Title\":\"可读\"},{\"Id\":\"x\"}]}"})");
    auto notice = m_session.staged().prompts().next(20000);
    ASSERT_TRUE(notice) << "no notice for the malformed push";
    EXPECT_TRUE(notice->has("解析推送数据失败")) << notice->json;
    m_session.staged().prompts().answer(*notice, "ok");
    EXPECT_FALSE(traced({ "news-popup", "1/1 可读" }, from).empty());

    // A page's messages go to a popup of their own beside it.
    from = m_session.mark();
    ASSERT_TRUE(
        m_session.runIn(QStringLiteral("RIRororiva/Index"),
                        QStringLiteral("pm.ShowMessage(btoa('[{\"Id\":9001,\"Title\":\"page news\"}]')); true")));
    EXPECT_FALSE(traced({ "news-popup", "1/1 page news" }, from).empty());
}

TEST_F(NewsAndPanelTest, ThePanelShowsWhatThePagesReport)
{
    // The user centre reports level and balance when it is shown.
    std::size_t from = m_session.mark();
    m_session.clickPage(4);
    EXPECT_FALSE(traced({ "top-data", "188 1280" }, from).empty()) << "the demo user: VIP level 1, 1280 coins";
    m_session.screenshot(QStringLiteral("user-panel"));

    // The refresh button in the panel asks the page on screen, which reports the balance.
    from = m_session.mark();
    ASSERT_TRUE(m_session.runIn(QStringLiteral("UserCenter"),
                                QStringLiteral("document.getElementById('refresh').click(); true")));
    EXPECT_FALSE(traced({ "user-info", "1280" }, from).empty());

    // The head image of the demo user was fetched once, beside the programs.
    const QString image = m_session.staged().file(QStringLiteral("AppIcon/账户/UserImage.png"));
    EXPECT_FALSE(traced({ "head-image", "downloaded" }, 0).empty());
    EXPECT_TRUE(QFileInfo::exists(image)) << image.toStdString();
}

} // namespace

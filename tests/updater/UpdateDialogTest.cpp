// The update dialog's buttons and texts per kind of update, and an update without an address.
// Apart from the updater's other tests: it is all GUI, and Qt Gui prepares the message box's
// images on pooled threads of its own, which the thread checker cannot judge.
#include "updater/CkavrenupDlg.h"
#include "updater/UpdateDecision.h"
#include "widgets/CTraButton.h"

#include "platform/gui/Prompts.h"

#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace {

using updater::UpdateDecision;

TEST(UpdateDialog, ButtonsAndTextsFollowTheKindOfUpdate)
{
    using Dialog = updater::CkavrenupDlg;
    for (const auto offer : { UpdateDecision::Offer::Optional, UpdateDecision::Offer::Forced }) {
        Dialog dialog(Dialog::Update { offer, QStringLiteral("2.2.0"), QStringLiteral("修复若干问题"), QString() },
                      QString(), QByteArray(), Dialog::Exits {});
        dialog.show();
        const bool forced = offer == UpdateDecision::Offer::Forced;
        EXPECT_EQ(dialog.quitButton()->isVisible(), forced);
        EXPECT_EQ(dialog.laterButton()->isVisible(), !forced);
        EXPECT_TRUE(dialog.updateNowButton()->isVisible());
        EXPECT_EQ(dialog.logBox()->toPlainText(), QStringLiteral("更新日志：\n更新版本：2.2.0\n修复若干问题\n"));
        EXPECT_EQ(dialog.pos(), QPoint(0, 0));
    }
    EXPECT_EQ(Dialog::sizeText(5 << 20, 10 << 20), QStringLiteral("5.0M/10.0M"));
    EXPECT_EQ(Dialog::sizeText(1572864, 3145728), QStringLiteral("1.5M/3.0M"));

    QStringList asked;
    platform::Prompts::setAnswerer([&](const platform::PromptInfo& info) {
        asked.append(info.lines.join(QString()));
        return QStringLiteral("cancel");
    });
    Dialog dialog(Dialog::Update { UpdateDecision::Offer::Optional, QStringLiteral("2.2.0"), QString(), QString() },
                  QString(), QByteArray(), Dialog::Exits {});
    dialog.show();
    dialog.startUpdate();
    EXPECT_EQ(asked, QStringList { QStringLiteral("无法获取工具箱最新版本，请重新运行工具箱") });
    EXPECT_FALSE(dialog.updateNowButton()->isVisible());
    EXPECT_TRUE(dialog.quitButton()->isVisible()) << "the user can close";
    platform::Prompts::setAnswerer({});
}

} // namespace

/*
 * Builds the two centred answer buttons of an asking notice and records which one ended it. Each
 * click stores "ok" or "cancel" before calling finish, and buttonFor maps an answer string to its
 * button.
 */
#include "widgets/TwoChoiceNotice.h"

#include "widgets/NoticeButton.h"

namespace widgets {

TwoChoiceNotice::TwoChoiceNotice(QWidget* parent, double scale, int width, int height, bool unscaledClose,
                                 int buttonTop)
    : NoticeDialog(parent, scale, width, height, unscaledClose)
{
    const int top = px(buttonTop);
    // The buttons sit 20 px apart around the centre: at scale 1 and width 400, 确定 spans x 110–190
    // and 取消 spans 210–290.
    m_ok = addButton(QStringLiteral("确定"), true, QRect(this->width() / 2 - px(90), top, px(80), px(30)));
    m_cancel = addButton(QStringLiteral("取消"), false, QRect(this->width() / 2 + px(10), top, px(80), px(30)));
    connect(m_ok, &QAbstractButton::clicked, this, [this] {
        // Stored before finish, so anything finish sets off already sees the new text.
        m_resultText = QStringLiteral("ok");
        finish(Ok);
    });
    connect(m_cancel, &QAbstractButton::clicked, this, [this] {
        m_resultText = QStringLiteral("cancel");
        finish(Cancel);
    });
}

QAbstractButton* TwoChoiceNotice::okButton() const
{
    return m_ok;
}

QAbstractButton* TwoChoiceNotice::cancelButton() const
{
    return m_cancel;
}

QStringList TwoChoiceNotice::answers()
{
    return { QStringLiteral("ok"), QStringLiteral("cancel"), QStringLiteral("close") };
}

QAbstractButton* TwoChoiceNotice::buttonFor(const QString& answer) const
{
    if (answer == QLatin1String("ok"))
        return m_ok;
    if (answer == QLatin1String("cancel"))
        return m_cancel;
    // "close" and any unknown answer get no button here.
    return nullptr;
}

} // namespace widgets

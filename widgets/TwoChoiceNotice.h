#pragma once

#include "widgets/NoticeDialog.h"

namespace widgets {

// The notices that ask: 确定 and 取消 side by side under the text, centred, and the result text
// they leave ("ok" after 确定, "cancel" after 取消). What the X leaves is the subclass's choice.
// Kept objects keep their last result text between runs.
class TwoChoiceNotice : public NoticeDialog
{
    Q_OBJECT

public:
    QString resultText() const { return m_resultText; }
    QAbstractButton* okButton() const;
    QAbstractButton* cancelButton() const;

protected:
    // As NoticeDialog; the buttons' top edge is `buttonTop` at 96 DPI.
    TwoChoiceNotice(QWidget* parent, double scale, int width, int height, bool unscaledClose, int buttonTop);

    void setResultText(const QString& text) { m_resultText = text; }
    // The answers a test may give: "ok", "cancel" and "close".
    static QStringList answers();

    QAbstractButton* buttonFor(const QString& answer) const override;

private:
    QString m_resultText;
    NoticeButton* m_ok;
    NoticeButton* m_cancel;
};

} // namespace widgets

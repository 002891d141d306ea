#pragma once

#include "widgets/TwoChoiceNotice.h"

namespace widgets {

// A yes/no question: 确定 and 取消 under one text, and the X. The result text is "ok" after
// 确定 and "cancel" after 取消; the X leaves it as it was, so a new object closed with the X
// answers with an empty text, which callers treat as a refusal. Kept objects keep their last
// result text between runs.
class CNoticeTwoSelect : public TwoChoiceNotice
{
    Q_OBJECT

public:
    explicit CNoticeTwoSelect(QWidget* parent = nullptr, double scale = 0.0);

    void setText(const QString& text) { m_text = text; }
    QString text() const { return m_text; }

    // Shows the question modally: Ok after 确定, Cancel after 取消, Closed after the X.
    int DoModal();
    // Asks `text` in a new question window: true only after 确定.
    static bool ask(const QString& text, QWidget* parent = nullptr);

    QLabel* messageLabel() const { return m_message; }

protected:
    void closeClicked() override;

private:
    QString m_text;
    QLabel* m_message;
};

} // namespace widgets

/*
 * A yes/no question on TwoChoiceNotice with one centred, wrapping message line; ask() wraps a
 * whole run for callers that only want a bool.
 */
#include "widgets/CNoticeTwoSelect.h"

#include <QLabel>

namespace widgets {

CNoticeTwoSelect::CNoticeTwoSelect(QWidget* parent, double scale)
    : TwoChoiceNotice(parent, scale, 300, 190, false, 140)
{
    m_message = addLine(QRect(px(24), px(42), width() - px(48), px(88)), Qt::AlignCenter, true, QColor(51, 51, 51));
}

bool CNoticeTwoSelect::ask(const QString& text, QWidget* parent)
{
    CNoticeTwoSelect question(parent);
    question.setText(text);
    question.DoModal();
    // Only the "ok" text counts, so 取消 and the X on this fresh object both give false.
    return question.resultText() == QLatin1String("ok");
}

int CNoticeTwoSelect::DoModal()
{
    m_message->setText(m_text);
    return runPrompt(QStringLiteral("CNoticeTwoSelect"), { m_text }, answers());
}

void CNoticeTwoSelect::closeClicked()
{
    // The result text stays as it was.
    finish(Closed);
}

} // namespace widgets

/*
 * A three-line yes/no question on TwoChoiceNotice. The protected constructor lets subclasses run
 * the same dialog under their own prompt kind; the public one uses the class name.
 */
#include "widgets/CNoticeTwoSelect2.h"

#include <QLabel>

namespace widgets {

CNoticeTwoSelect2::CNoticeTwoSelect2(QWidget* parent, double scale)
    : CNoticeTwoSelect2(parent, scale, QStringLiteral("CNoticeTwoSelect2"))
{
}

CNoticeTwoSelect2::CNoticeTwoSelect2(QWidget* parent, double scale, const QString& kind)
    : TwoChoiceNotice(parent, scale, 312, 170, true, 124)
    , m_kind(kind)
    , m_lines { QString(), QString(), QString() }
{
    const QColor text(51, 51, 51);
    const QColor red(255, 0, 0);
    for (int i = 0; i < 3; ++i) {
        // Rows 24 pixels tall start at 42, 66 and 90 before scaling; row 1 is red.
        m_lineLabels[i] = addLine(QRect(px(28), px(42 + 24 * i), width() - px(56), px(24)),
                                  Qt::AlignLeft | Qt::AlignVCenter, false, i == 1 ? red : text);
    }
}

void CNoticeTwoSelect2::setLines(const QString& first, const QString& second, const QString& third)
{
    m_lines = QStringList { first, second, third };
}

QLabel* CNoticeTwoSelect2::lineLabel(int index) const
{
    return m_lineLabels[index];
}

int CNoticeTwoSelect2::DoModal()
{
    for (int i = 0; i < 3; ++i)
        m_lineLabels[i]->setText(m_lines.at(i));
    return runPrompt(m_kind, m_lines, answers());
}

void CNoticeTwoSelect2::closeClicked()
{
    // Setting "cancel" before finishing makes the X answer exactly as 取消 does.
    setResultText(QStringLiteral("cancel"));
    finish(Closed);
}

} // namespace widgets

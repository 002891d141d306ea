/*
 * Builds the question with a fixed scale of 1.0 and its own object name.
 */
#include "login/CLogWndHad.h"

namespace login {

CLogWndHad::CLogWndHad(QWidget* parent)
    : widgets::CNoticeTwoSelect2(parent, 1.0, QStringLiteral("CLogWndHad"))
{
}

} // namespace login

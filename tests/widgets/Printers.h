/*
 * Gives GoogleTest PrintTo overloads for QPoint, QSize, QRect and QColor, so a failed expectation
 * on geometry or colours prints readable values such as 400x200 or rgba(161, 161, 161, 255)
 * instead of raw bytes.
 */
#pragma once

// How failures show Qt's geometry and colours (texts and table rows: tests/support/Printers.h).
#include "tests/support/Printers.h"

#include <QColor>
#include <QRect>

#include <ostream>

inline void PrintTo(const QPoint& p, std::ostream* os)
{
    *os << '(' << p.x() << ", " << p.y() << ')';
}

inline void PrintTo(const QSize& s, std::ostream* os)
{
    *os << s.width() << 'x' << s.height();
}

inline void PrintTo(const QRect& r, std::ostream* os)
{
    *os << '(' << r.x() << ", " << r.y() << ", " << r.width() << 'x' << r.height() << ')';
}

inline void PrintTo(const QColor& c, std::ostream* os)
{
    *os << "rgba(" << c.red() << ", " << c.green() << ", " << c.blue() << ", " << c.alpha() << ')';
}

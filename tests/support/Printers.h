#pragma once

// How failures show texts and table rows, instead of raw bytes.
#include <QString>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// A table row prints as its name: KAVREN_PRINT_ROW(CutCase) after the row's struct.
#define KAVREN_PRINT_ROW(Row)                                                                                          \
    [[maybe_unused]] void PrintTo(const Row& row, std::ostream* os)                                                    \
    {                                                                                                                  \
        *os << row.name;                                                                                               \
    }

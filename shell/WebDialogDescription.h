#pragma once

#include <QString>

namespace shell {

// What a page asks the modal web dialog to show: standard Base64 of the UTF-8 bytes of
// {"title":…,"url":…,"position":{"x":…,"y":…,"dx":…,"dy":…}}. x and y place the dialog's
// centre relative to the main window's centre; dx and dy are its size.
struct WebDialogDescription
{
    QString title;
    QString url;
    int x = 0;
    int y = 0;
    int dx = 0;
    int dy = 0;

    // false when the text is not Base64 of a JSON object; *out is then untouched. Members of
    // another type than the one named read as empty or 0; fractions are cut toward zero.
    static bool decode(const QString& base64, WebDialogDescription* out);
};

} // namespace shell

#pragma once

#include <QString>

namespace session {

// One news message: an element of a PushMessages command's "MessageList", of the login
// hand-over's "msgList", or of a page's ShowMessage array. Larger ids are newer. Type, Range,
// RangeName, UserPhone and Date are carried, not shown.
struct NewsMessage
{
    int id = 0;
    QString title;
    QString content;
    QString link;
    int type = 0;
    QString typeName;
    int range = 0;
    QString rangeName;
    QString userPhone;
    QString date;
};

} // namespace session
